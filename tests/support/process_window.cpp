/*
 * Walks every top-level window with EnumWindows. checkWindow receives a Search through the LPARAM
 * and skips windows of other processes or classes.
 */
#include "tests/support/process_window.h"

#include <cstring>

namespace rr::test {

namespace {

struct Search {
    DWORD processId;
    const char* className;
    HWND found;
};

BOOL CALLBACK checkWindow(HWND window, LPARAM param) {
    auto* search = reinterpret_cast<Search*>(param);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner != search->processId) {
        return TRUE;
    }
    char name[64] = {};
    GetClassNameA(window, name, sizeof(name));
    if (std::strcmp(name, search->className) != 0) {
        return TRUE;
    }
    // Returning FALSE ends EnumWindows, so found keeps the first match in enumeration order.
    search->found = window;
    return FALSE;
}

} // namespace

HWND findProcessWindow(DWORD processId, const char* className) {
    Search search{processId, className, nullptr};
    EnumWindows(checkWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

} // namespace rr::test
