/*
 * Tests how the program finds its own directory. directoryOf is checked on paths with double-byte
 * names, programDirectory against the running test, and enterDirectory on a bare drive. Two tests
 * copy settings_probe.exe to a chosen place, run it from the Windows directory and read the
 * probe.txt and peizhi.ini it leaves beside itself.
 */
#include "app/program_directory.h"
#include "support/window_test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

using rr::app::directoryOf;

namespace {

std::string fileContent(const std::string& path) {
    // Binary mode keeps the bytes as written, so the "\r\n" searched for in the drive-root test
    // stays intact.
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

// settings_probe.exe is built beside this test.
std::string probePath() {
    char path[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string self(path, length);
    // The directory is everything before the last backslash of this test's own path.
    return self.substr(0, self.rfind('\\')) + "\\settings_probe.exe";
}

// Runs `exe` from an unrelated current directory and gives its exit code, or -1.
int runFromElsewhere(const std::string& exe) {
    std::string command = "\"" + exe + "\"";
    STARTUPINFOA startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    char windows[MAX_PATH];
    GetWindowsDirectoryA(windows, MAX_PATH);
    // The Windows directory as the current directory makes a lookup relative to the current
    // directory land away from the copied exe.
    if (!CreateProcessA(exe.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, windows,
                        &startup, &process)) {
        return -1;
    }
    // The wait lasts up to 30 seconds; a probe still running then reports STILL_ACTIVE, which
    // fails the check for exit code 0.
    WaitForSingleObject(process.hProcess, 30000);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return static_cast<int>(code);
}

} // namespace

TEST(ProgramDirectory, DirectoryOfExecutablePath) {
    struct Case {
        const char* path;
        const char* directory;
    };
    // The last separator ends the directory, a drive root keeps only "D:", a bare file name gives
    // an empty directory, and a backslash that is the second byte of a character does not end the
    // directory.
    const Case cases[] = {
        {"D:\\tools\\renamer.exe", "D:\\tools"},
        {"D:\\renamer.exe", "D:"},
        {"C:\\软件\\改名.exe", "C:\\软件"},
        // 9C 5C and 95 5C are single characters whose second byte is "\".
        {"C:\\a\\\x9C\x5C.exe", "C:\\a"},
        {"C:\\\x95\x5C\\b\x9C\x5C\x9C\x5C"
         "c.exe",
         "C:\\\x95\x5C"},
        {"\\\\server\\share\\x.exe", "\\\\server\\share"},
        {"renamer.exe", ""},
    };
    for (const Case& c : cases) {
        // Streaming the path names the failing case.
        EXPECT_EQ(directoryOf(c.path), c.directory) << c.path;
    }
}

TEST(ProgramDirectory, RunningProgramFindsItsOwnDirectory) {
    char path[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string self(path, length);
    // programDirectory joined with the backslash and file name must rebuild the full path, so the
    // directory carries no trailing separator.
    EXPECT_EQ(rr::app::programDirectory() + self.substr(self.rfind('\\')), self);
}

TEST(ProgramDirectory, NameWithTrailByte5CKeepsSettingsBesideTheExe) {
    rr::test::TempFolder folder;
    // "工具" then the character 9C 5C: a byte-wise search would stop inside the name.
    std::string exe = folder.path() + "\\工具\x9C\x5C.exe";
    ASSERT_TRUE(CopyFileA(probePath().c_str(), exe.c_str(), FALSE)) << GetLastError();
    ASSERT_EQ(runFromElsewhere(exe), 0);
    // probe.txt holds the directory that the probe found for itself.
    EXPECT_EQ(fileContent(folder.path() + "\\probe.txt"), folder.path());
    std::string ini = fileContent(folder.path() + "\\peizhi.ini");
    // The settings file must name the folder, which shows it was written beside the exe and not in
    // the current directory.
    EXPECT_NE(ini.find(folder.path()), std::string::npos) << ini;
}

TEST(ProgramDirectory, ExeInDriveRootKeepsSettingsInThatRoot) {
    // with_drive_letter.sh maps a spare drive letter to an empty temporary folder.
    const char* drive = std::getenv("RR_TEST_DRIVE");
    if (drive == nullptr || *drive == '\0') {
        GTEST_SKIP() << "RR_TEST_DRIVE is not set: run through with_drive_letter.sh";
    }
    std::string root = std::string(drive) + "\\";
    std::string exe = root + "probe.exe";
    ASSERT_TRUE(CopyFileA(probePath().c_str(), exe.c_str(), FALSE)) << GetLastError();
    ASSERT_EQ(runFromElsewhere(exe), 0);
    // The program directory is the drive alone, and the current directory its root.
    EXPECT_EQ(fileContent(root + "probe.txt"), drive);
    std::string ini = fileContent(root + "peizhi.ini");
    // The ini value is the drive alone and ends its line right after.
    EXPECT_NE(ini.find("=" + std::string(drive) + "\r\n"), std::string::npos) << ini;
}

TEST(ProgramDirectory, EnteringADriveAloneMeansItsRoot) {
    char before[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, before);
    // A bare "C:" enters the drive's root, not a remembered directory on that drive.
    ASSERT_TRUE(rr::app::enterDirectory("C:"));
    char now[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, now);
    EXPECT_STREQ(now, "C:\\");
    // The earlier directory is restored before the next check, so later tests start from it.
    SetCurrentDirectoryA(before);
    // An empty path is refused.
    EXPECT_FALSE(rr::app::enterDirectory(""));
}
