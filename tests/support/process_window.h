#pragma once
// Finds a top-level window of another process, for tests and benchmarks that drive the real
// tool from outside.

#include <windows.h>

namespace rr::test {

// The first top-level window of `processId` whose class is `className`; null when there is
// none (yet).
HWND findProcessWindow(DWORD processId, const char* className);

} // namespace rr::test
