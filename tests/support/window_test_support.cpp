/*
 * Helpers for window tests: a message pump for the calling thread, polling with a timeout, reading
 * window text and geometry, and a TempFolder that builds nested folders and files. Under Wine the
 * folder is deleted by a host rm, and on Windows through the shell. pumpUntil dispatches this
 * thread's messages between checks, so windows owned by the test thread keep responding while a
 * test waits.
 */
#include "support/window_test_support.h"

#include <shellapi.h>

#include <vector>

namespace rr::test {

void pumpPending() {
    MSG message;
    // Drains every message queued for this thread without blocking.
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

bool pumpUntil(const std::function<bool()>& done, DWORD timeoutMs) {
    DWORD start = GetTickCount();
    // The condition is tested first, so one already true returns without waiting.
    while (!done()) {
        // Unsigned subtraction keeps the elapsed time right across a tick-count wraparound.
        if (GetTickCount() - start > timeoutMs) {
            return false;
        }
        // Sleeps at most 10 ms, or less if input arrives, so conditions set by other processes are
        // still polled.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        pumpPending();
    }
    return true;
}

std::string windowText(HWND window) {
    int length = GetWindowTextLengthA(window);
    // One extra byte holds the terminator GetWindowTextA writes; the resize then drops it.
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    GetWindowTextA(window, text.data(), length + 1);
    text.resize(static_cast<std::size_t>(length));
    return text;
}

RECT rectInClient(HWND window, HWND unit) {
    RECT r;
    GetWindowRect(unit, &r);
    // Treats the RECT as two POINTs, top-left and bottom-right, and converts both from screen
    // coordinates to the window's client coordinates.
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

TempFolder::TempFolder() {
    char base[MAX_PATH];
    GetTempPathA(MAX_PATH, base);
    static int counter = 0;
    // Unlike TempTree, the path has no trailing backslash; the "rrtest_" prefix is what the
    // destructor checks for.
    path_ = std::string(base) + "rrtest_" + std::to_string(GetCurrentProcessId()) + "_" +
            std::to_string(++counter);
    CreateDirectoryA(path_.c_str(), nullptr);
}

// Returns an empty string when the export is absent, that is, outside Wine.
std::string unixPathOf(const std::string& path) {
    using ToUnix = char* (*)(const WCHAR*);
    auto toUnix = reinterpret_cast<ToUnix>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
    if (toUnix == nullptr) {
        return {};
    }
    // Each byte is widened on its own, with no code-page conversion.
    std::wstring wide(path.begin(), path.end());
    char* unix = toUnix(wide.c_str());
    if (unix == nullptr) {
        return {};
    }
    std::string result = unix;
    HeapFree(GetProcessHeap(), 0, unix);
    return result;
}

bool runHostCommand(const std::string& commandLine) {
    // start.exe with /unix runs a host program under Wine, and /wait keeps it from returning
    // before that program ends.
    std::string line = "start.exe /wait /unix " + commandLine;
    STARTUPINFOA startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                        nullptr, &startup, &process)) {
        return false;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    // True means only that the command started; its exit status is not checked.
    return true;
}

TempFolder::~TempFolder() {
    std::string unixPath = unixPathOf(path_);
    // The host rm runs only on a path that maps to a Unix path containing "/rrtest_", which
    // confines the rm -rf to folders this class named.
    if (!unixPath.empty() && unixPath.find("/rrtest_") != std::string::npos) {
        runHostCommand("/bin/rm -rf " + unixPath);
        return;
    }
    std::vector<char> from(path_.begin(), path_.end());
    from.push_back('\0');
    // SHFileOperationA takes a list of names ended by an extra NUL, so one path needs two
    // terminators.
    from.push_back('\0');
    SHFILEOPSTRUCTA op{};
    op.wFunc = FO_DELETE;
    op.pFrom = from.data();
    op.fFlags = FOF_NOCONFIRMATION | FOF_SILENT | FOF_NOERRORUI;
    SHFileOperationA(&op);
}

std::string TempFolder::addFolder(const std::string& relative) {
    std::string full = path_;
    std::size_t start = 0;
    // Creates each level in turn: "a\b" makes path_\a and then path_\a\b. Levels that already
    // exist fail to create and are passed over.
    while (start <= relative.size()) {
        std::size_t end = relative.find('\\', start);
        if (end == std::string::npos) {
            end = relative.size();
        }
        full += "\\" + relative.substr(start, end - start);
        CreateDirectoryA(full.c_str(), nullptr);
        start = end + 1;
    }
    return full;
}

std::string TempFolder::addFile(const std::string& relative, const std::string& content) {
    std::size_t slash = relative.rfind('\\');
    if (slash != std::string::npos) {
        addFolder(relative.substr(0, slash));
    }
    std::string full = path_ + "\\" + relative;
    // CREATE_ALWAYS replaces any file already there. The full path is returned even when creation
    // fails.
    HANDLE file = CreateFileA(full.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        DWORD written = 0;
        WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
        CloseHandle(file);
    }
    return full;
}

} // namespace rr::test
