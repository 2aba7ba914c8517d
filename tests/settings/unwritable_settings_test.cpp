// The real rarrename.exe in a program directory where peizhi.ini cannot be written, driven
// from outside as a user would. Under Wine we run as root, so a read-only file would still be
// written; a folder named peizhi.ini stops every write for anyone.

#include "app/settings_keeper.h"
#include "platform/unique_handle_win.h"
#include "rename/rename_loop.h"
#include "tests/archiver/temp_tree_win.h"
#include "tests/support/list_view_reader.h"
#include "tests/support/process_window.h"
#include "tests/support/rar_writer.h"
#include "ui/main_window_layout.h"
#include "ui/window_test_support.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>
#include <tlhelp32.h>

#include <set>
#include <string>
#include <vector>

namespace {

using rr::platform::UniqueHandle;
using rr::ui::UnitId;
using Names = std::vector<std::string>;

constexpr char kMainWindowClass[] = "RarRenameMainWindow";
constexpr char kSettingsName[] = "peizhi.ini";
constexpr DWORD kStartWaitMs = 60000;
constexpr DWORD kRunWaitMs = 120000;
constexpr DWORD kExitWaitMs = 60000;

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

std::string textOf(HWND window) {
    char text[512] = {};
    GetWindowTextA(window, text, sizeof(text));
    return text;
}

std::set<DWORD> threadsOf(DWORD processId) {
    std::set<DWORD> ids;
    UniqueHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0));
    THREADENTRY32 entry{};
    entry.dwSize = sizeof(entry);
    if (!snapshot.valid() || !Thread32First(snapshot.get(), &entry)) {
        return ids;
    }
    do {
        if (entry.th32OwnerProcessID == processId) {
            ids.insert(entry.th32ThreadID);
        }
    } while (Thread32Next(snapshot.get(), &entry));
    return ids;
}

// True when every thread of `ids` has ended (or is gone already) within the time.
bool threadsEnded(const std::set<DWORD>& ids, DWORD timeoutMs) {
    for (DWORD id : ids) {
        UniqueHandle thread(OpenThread(SYNCHRONIZE, FALSE, id));
        if (thread.valid() && WaitForSingleObject(thread.get(), timeoutMs) != WAIT_OBJECT_0) {
            return false;
        }
    }
    return true;
}

// The tool started from its own folder; ended by force if a test leaves it running.
class RunningTool {
public:
    explicit RunningTool(const std::string& exe) {
        std::string command = "\"" + exe + "\"";
        STARTUPINFOA startup{};
        startup.cb = sizeof(startup);
        PROCESS_INFORMATION info{};
        if (!CreateProcessA(exe.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                            nullptr, &startup, &info)) {
            return;
        }
        process_.reset(info.hProcess);
        UniqueHandle thread(info.hThread);
        id_ = info.dwProcessId;
        // The window shows only after the settings have filled its boxes, which would undo
        // any text set before.
        rr::test::pumpUntil(
            [this] {
                main_ = rr::test::findProcessWindow(id_, kMainWindowClass);
                return main_ != nullptr && IsWindowVisible(main_);
            },
            kStartWaitMs);
    }
    ~RunningTool() {
        if (process_.valid() && WaitForSingleObject(process_.get(), 0) == WAIT_TIMEOUT) {
            TerminateProcess(process_.get(), 1);
            WaitForSingleObject(process_.get(), kExitWaitMs);
        }
    }
    RunningTool(const RunningTool&) = delete;
    RunningTool& operator=(const RunningTool&) = delete;

    HWND main() const { return main_; }
    HWND unit(UnitId id) const { return GetDlgItem(main_, rr::ui::controlId(id)); }

    void setText(UnitId id, const std::string& text) const {
        SendMessageA(unit(id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    }

    // Presses 按钮2 and waits until the run has wholly ended: the closing message shown, the
    // run's thread gone, and what that thread posted to the window handled.
    bool pressRenameAndWait() const {
        std::set<DWORD> before = threadsOf(id_);
        setText(UnitId::标签3, "");
        SendMessageA(unit(UnitId::按钮2), BM_CLICK, 0, 0);
        const std::string finished(rr::rename::kFinished);
        if (!rr::test::pumpUntil(
                [this, &finished] { return textOf(unit(UnitId::标签3)) == finished; },
                kRunWaitMs)) {
            return false;
        }
        std::set<DWORD> started;
        for (DWORD id : threadsOf(id_)) {
            if (before.count(id) == 0) {
                started.insert(id);
            }
        }
        return threadsEnded(started, kRunWaitMs) && postedMessagesHandled();
    }

    Names lowerColumn(int column) const {
        return rr::test::readColumn(process_.get(), unit(UnitId::超级列表框2), column);
    }

    // Gives the exit code, or -1 when the tool did not end in time.
    long closeAndWait() const {
        PostMessageA(main_, WM_CLOSE, 0, 0);
        if (WaitForSingleObject(process_.get(), kExitWaitMs) != WAIT_OBJECT_0) {
            return -1;
        }
        DWORD code = 0;
        GetExitCodeProcess(process_.get(), &code);
        return static_cast<long>(code);
    }

private:
    // The window's thread takes posted messages in order, so once a selection posted now shows
    // in the suffix box, every message posted before it (the run's end among them) is handled.
    bool postedMessagesHandled() const {
        HWND edit = unit(UnitId::编辑框_后缀);
        DWORD start = 0;
        DWORD end = 0;
        SendMessageA(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                     reinterpret_cast<LPARAM>(&end));
        const DWORD marker = end == 0 ? 1 : 0;
        PostMessageA(edit, EM_SETSEL, 0, marker);
        return rr::test::pumpUntil(
            [edit, marker] {
                DWORD s = 0;
                DWORD e = 0;
                SendMessageA(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&s),
                             reinterpret_cast<LPARAM>(&e));
                return s == 0 && e == marker;
            },
            kRunWaitMs);
    }

    UniqueHandle process_;
    DWORD id_ = 0;
    HWND main_ = nullptr;
};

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
