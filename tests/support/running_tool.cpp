/*
 * Starts the tool as a separate process and drives its main window from outside by messages,
 * waiting on Win32 handles and on a local message pump between steps. The constructor finds the
 * window and stores its handle; every later call reaches the tool's controls through that handle
 * by unit id. pressRenameAndWait counts a run as ended only after three checks pass in order: the
 * finished text appears in 標签3, the threads the click started have exited, and a marker posted to
 * the suffix box shows that earlier posted messages were handled. The destructor terminates a tool
 * that is still running.
 */
#include "tests/support/running_tool.h"

#include "rename/run_texts.h"
#include "support/window_test_support.h"
#include "tests/support/list_view_reader.h"
#include "tests/support/process_window.h"
#include "ui/main_window_layout.h"

#include <tlhelp32.h>

#include <set>

namespace rr::test {

namespace {

using platform::UniqueHandle;

// Class name that findProcessWindow matches to pick out the tool's main window among the process's
// windows.
constexpr char kMainWindowClass[] = "RarRenameMainWindow";
constexpr DWORD kStartWaitMs = 60000;
constexpr DWORD kRunWaitMs = 120000;
constexpr DWORD kExitWaitMs = 60000;

// Texts longer than 511 characters come back truncated, which is enough to compare with the short
// finished text.
std::string textOf(HWND window) {
    char text[512] = {};
    GetWindowTextA(window, text, sizeof(text));
    return text;
}

// The snapshot lists threads of every process, so it is filtered by owner id; an empty set comes
// back when the snapshot cannot be taken or holds no threads.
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
    // A thread that can no longer be opened counts as ended. Each thread gets the full timeout of
    // its own, so the total wait can reach the thread count times timeoutMs.
    for (DWORD id : ids) {
        UniqueHandle thread(OpenThread(SYNCHRONIZE, FALSE, id));
        if (thread.valid() && WaitForSingleObject(thread.get(), timeoutMs) != WAIT_OBJECT_0) {
            return false;
        }
    }
    return true;
}

} // namespace

RunningTool::RunningTool(const std::string& exe) {
    // The path is quoted so that an exe path with spaces stays the first argument on the command
    // line.
    std::string command = "\"" + exe + "\"";
    STARTUPINFOA startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info{};
    if (!CreateProcessA(exe.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &info)) {
        // On failure process_ stays invalid and main_ stays null, which is how callers detect it
        // through main().
        return;
    }
    process_.reset(info.hProcess);
    UniqueHandle thread(info.hThread);
    id_ = info.dwProcessId;
    // The window shows only after the settings have filled its boxes, which would undo any
    // text set before.
    pumpUntil(
        [this] {
            main_ = findProcessWindow(id_, kMainWindowClass);
            return main_ != nullptr && IsWindowVisible(main_);
        },
        kStartWaitMs);
}

RunningTool::~RunningTool() {
    // A zero wait only tests whether the process is still running; a tool that already exited is
    // left alone.
    if (process_.valid() && WaitForSingleObject(process_.get(), 0) == WAIT_TIMEOUT) {
        TerminateProcess(process_.get(), 1);
        WaitForSingleObject(process_.get(), kExitWaitMs);
    }
}

HWND RunningTool::unit(ui::UnitId id) const {
    return GetDlgItem(main_, ui::controlId(id));
}

void RunningTool::setText(ui::UnitId id, const std::string& text) const {
    SendMessageA(unit(id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

bool RunningTool::pressRenameAndWait() const {
    // Threads that exist before the click are recorded so that only threads the run starts are
    // waited on afterwards.
    std::set<DWORD> before = threadsOf(id_);
    // Clears the label so the finished text left by an earlier run cannot end this wait at once.
    setText(ui::UnitId::标签3, "");
    SendMessageA(unit(ui::UnitId::按钮2), BM_CLICK, 0, 0);
    const std::string finished(rename::kFinished);
    if (!pumpUntil([this, &finished] { return textOf(unit(ui::UnitId::标签3)) == finished; },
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

// The list view belongs to the other process, so its rows are read through the process handle.
std::vector<std::string> RunningTool::lowerColumn(int column) const {
    return readColumn(process_.get(), unit(ui::UnitId::超级列表框2), column);
}

long RunningTool::closeAndWait() const {
    PostMessageA(main_, WM_CLOSE, 0, 0);
    if (WaitForSingleObject(process_.get(), kExitWaitMs) != WAIT_OBJECT_0) {
        return -1;
    }
    DWORD code = 0;
    GetExitCodeProcess(process_.get(), &code);
    return static_cast<long>(code);
}

// The window's thread takes posted messages in order, so once a selection posted now shows in
// the suffix box, every message posted before it (the run's end among them) is handled.
bool RunningTool::postedMessagesHandled() const {
    HWND edit = unit(ui::UnitId::编辑框_后缀);
    DWORD start = 0;
    DWORD end = 0;
    SendMessageA(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    // The marker always differs from the current end, so the change can be seen. For example, a
    // selection of 0..5 gives marker 0 and the wait is for 0..0; a selection of 0..0 gives marker
    // 1.
    const DWORD marker = end == 0 ? 1 : 0;
    // This is posted rather than sent so that it queues behind the messages the run's threads
    // posted.
    PostMessageA(edit, EM_SETSEL, 0, marker);
    return pumpUntil(
        [edit, marker] {
            DWORD s = 0;
            DWORD e = 0;
            SendMessageA(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&s),
                         reinterpret_cast<LPARAM>(&e));
            return s == 0 && e == marker;
        },
        kRunWaitMs);
}

} // namespace rr::test
