// The real rarrename.exe in a program directory where peizhi.ini cannot be written, driven
// from outside as a user would. Under Wine we run as root, so a read-only file would still be
// written; a folder named peizhi.ini stops every write for anyone.

#include "app/settings_keeper.h"
#include "support/temp_tree_win.h"
#include "support/window_test_support.h"
#include "tests/support/rar_writer.h"
#include "tests/support/running_tool.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

namespace {

using rr::test::RunningTool;
using rr::ui::UnitId;
using Names = std::vector<std::string>;

constexpr char kSettingsName[] = "peizhi.ini";

bool exists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool isDirectory(const std::string& path) {
    DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool archive(const std::string& path, const std::string& entry) {
    rar_writer::Item item;
    item.name = entry;
    item.data = "data of " + entry;
    rar_writer::Archive a;
    a.items.push_back(item);
    return rar_writer::saveFile(path, rar_writer::write(a));
}

TEST(UnwritableSettings, TheRunStillWorksAndTheFailureIsToldOnce) {
    rr::test::TempFolder programFolder;
    rr::test::TempFolder archives;
    std::string exe = programFolder.path() + "\\rarrename.exe";
    ASSERT_TRUE(CopyFileA(rr::test::hostPath(RR_TOOL_EXE).c_str(), exe.c_str(), FALSE))
        << GetLastError();
    std::string settings = programFolder.path() + "\\" + kSettingsName;
    ASSERT_TRUE(CreateDirectoryA(settings.c_str(), nullptr));
    std::string first = archives.path() + "\\a.rar";
    ASSERT_TRUE(archive(first, "setup.exe"));

    RunningTool tool(exe);
    ASSERT_NE(tool.main(), nullptr) << "the tool's window did not appear";
    tool.setText(UnitId::编辑框_路径, archives.path());
    tool.setText(UnitId::编辑框_后缀, "exe");
    ASSERT_TRUE(tool.pressRenameAndWait());
    EXPECT_FALSE(exists(first));
    EXPECT_TRUE(exists(archives.path() + "\\setup.rar"));
    EXPECT_EQ(tool.lowerColumn(1), (Names{"已改名为 setup.rar：" + first,
                                          "完成：改名 1 个，删除重复 0 个，无匹配文件 0 个。",
                                          rr::app::kSaveFailedText}));
    EXPECT_EQ(tool.lowerColumn(0), (Names{"1", "2", "3"}));

    // The second save fails too, but the user has been told.
    std::string second = archives.path() + "\\b.rar";
    ASSERT_TRUE(archive(second, "tool.exe"));
    ASSERT_TRUE(tool.pressRenameAndWait());
    EXPECT_EQ(tool.lowerColumn(1),
              (Names{"已改名为 tool.rar：" + second,
                     "完成：改名 1 个，删除重复 0 个，已是新名称 1 个，无匹配文件 0 个。"}));

    EXPECT_EQ(tool.closeAndWait(), 0);
    EXPECT_TRUE(isDirectory(settings)) << "the tool left the folder in its way alone";
}

} // namespace
