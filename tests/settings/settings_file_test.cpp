/*
 * Tests the settings file functions: the file path built from a program directory, values read
 * back unchanged after a write, raw bytes on disk, empty reads when the file, section or entry is
 * absent, a read limit of 10239 bytes, other content kept across writes, and a failed write into a
 * missing directory. Each test works in its own TempFolder. Content is set up by writing
 * peizhi.ini directly with addFile, and checked either through readSettingsValue or raw through
 * fileContent.
 */
#include "settings/settings_file.h"
#include "support/window_test_support.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace rr::settings;

namespace {

// Opened in binary mode so the bytes come back exactly as stored on disk, with no text-mode
// translation.
std::string fileContent(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

// `name` is passed to SCOPED_TRACE so that a failing case is identified in the output.
struct RoundTrip {
    const char* name;
    std::string value;
};

} // namespace

TEST(SettingsFile, PathIsProgramDirectoryAndFileName) {
    EXPECT_EQ(settingsFilePath("D:\\tools"), "D:\\tools\\peizhi.ini");
    // A bare drive still gets exactly one backslash before the file name.
    EXPECT_EQ(settingsFilePath("D:"), "D:\\peizhi.ini");
    // Without a directory there is no file, rather than one in the current drive's root.
    EXPECT_EQ(settingsFilePath(""), "");
    // With no file path, a read gives empty and a write reports failure instead of touching any
    // file.
    EXPECT_EQ(readSettingsValue("", kSection, kPathEntry), "");
    EXPECT_FALSE(writeSettingsValue("", kSection, kPathEntry, "x"));
}

TEST(SettingsFile, ValuesComeBackByteForByte) {
    // Every case writes the same entry of the same file, so each write overwrites the value of the
    // case before it. The empty case also shows that an empty value reads back as empty.
    const RoundTrip cases[] = {
        {"chinese path", "D:\\资料\\压缩包 备份"},
        {"trail byte 0x5C", "C:\\\x9C\x5C\\\x95\x5C"},
        {"ascii suffix", "exe"},
        {"empty", ""},
        {"ampersand and equals", "a&b=c"},
    };
    rr::test::TempFolder folder;
    std::string file = settingsFilePath(folder.path());
    for (const RoundTrip& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(writeSettingsValue(file, kSection, kPathEntry, c.value));
        EXPECT_EQ(readSettingsValue(file, kSection, kPathEntry), c.value);
    }
}

TEST(SettingsFile, FileHoldsTheChineseNamesInCodePage936) {
    rr::test::TempFolder folder;
    std::string file = settingsFilePath(folder.path());
    ASSERT_TRUE(writeSettingsValue(file, kSection, kPathEntry, "D:\\资料"));
    ASSERT_TRUE(writeSettingsValue(file, kSection, kSuffixEntry, "exe"));
    std::string content = fileContent(file);
    // The file is searched as raw bytes, so the section header and both entries must be stored in
    // the encoding named by the test. The ASCII parts such as "=exe" stay unchanged.
    EXPECT_NE(content.find("[\xC5\xE4\xD6\xC3]"), std::string::npos) << content;
    EXPECT_NE(content.find("\xC2\xB7\xBE\xB6=D:\\\xD7\xCA\xC1\xCF"), std::string::npos) << content;
    EXPECT_NE(content.find("\xBA\xF3\xD7\xBA=exe"), std::string::npos) << content;
}

// There are three stages: no file at all, a file holding only another section, and the right
// section without the asked-for entry. Each stage must read as empty.
TEST(SettingsFile, AbsentFileSectionOrEntryReadsEmpty) {
    rr::test::TempFolder folder;
    std::string file = settingsFilePath(folder.path());
    EXPECT_EQ(readSettingsValue(file, kSection, kPathEntry), "");
    folder.addFile("peizhi.ini", "[other]\r\n路径=elsewhere\r\n");
    EXPECT_EQ(readSettingsValue(file, kSection, kPathEntry), "");
    folder.addFile("peizhi.ini", "[配置]\r\n路径=D:\\x\r\n");
    EXPECT_EQ(readSettingsValue(file, kSection, kSuffixEntry), "");
}

TEST(SettingsFile, LongValueIsCutAfter10239Bytes) {
    rr::test::TempFolder folder;
    std::string file = settingsFilePath(folder.path());
    std::string value(12000, 'a');
    for (std::size_t i = 0; i < value.size(); ++i) {
        // The value cycles through a to z, so a cut at the wrong length shows up as a mismatch.
        // Byte 10239 would be 'v', since 10239 % 26 is 21.
        value[i] = static_cast<char>('a' + i % 26);
    }
    folder.addFile("peizhi.ini", "[配置]\r\n路径=" + value + "\r\n");
    EXPECT_EQ(readSettingsValue(file, kSection, kPathEntry), value.substr(0, 10239));
    // Exactly 10239 bytes still come back whole.
    folder.addFile("peizhi.ini", "[配置]\r\n路径=" + value.substr(0, 10239) + "\r\n");
    EXPECT_EQ(readSettingsValue(file, kSection, kPathEntry), value.substr(0, 10239));
}

TEST(SettingsFile, OtherSectionsAndEntriesSurviveAWrite) {
    rr::test::TempFolder folder;
    std::string file = settingsFilePath(folder.path());
    // The rewritten section sits between two others and holds an entry that is never written, so
    // all three must be left as they were.
    folder.addFile("peizhi.ini",
                   "[其他]\r\n甲=1\r\n[配置]\r\n路径=old\r\n备注=keep\r\n[last]\r\nz=9\r\n");
    ASSERT_TRUE(writeSettingsValue(file, kSection, kPathEntry, "new"));
    ASSERT_TRUE(writeSettingsValue(file, kSection, kSuffixEntry, "rar"));
    EXPECT_EQ(readSettingsValue(file, kSection, kPathEntry), "new");
    EXPECT_EQ(readSettingsValue(file, kSection, kSuffixEntry), "rar");
    EXPECT_EQ(readSettingsValue(file, kSection, "备注"), "keep");
    EXPECT_EQ(readSettingsValue(file, "其他", "甲"), "1");
    EXPECT_EQ(readSettingsValue(file, "last", "z"), "9");
}

TEST(SettingsFile, WriteIntoMissingDirectoryFails) {
    rr::test::TempFolder folder;
    // settingsFilePath only builds the path; the write is what fails, because the folder "absent"
    // was never created.
    std::string file = settingsFilePath(folder.path() + "\\absent");
    EXPECT_FALSE(writeSettingsValue(file, kSection, kPathEntry, "x"));
}
