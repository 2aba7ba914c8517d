// The calling convention of the callbacks the tool hands to Windows. x86-64 has one convention,
// so a callback declared without CALLBACK builds and runs in build/win64, while 32-bit Windows
// calls it as stdcall and the stack is left unbalanced. In build/win32 the convention is part
// of a function's type, which makes that build the check: a callback handed to a Windows
// function (a window class's procedure, an enumeration, a thread start, the folder dialog's
// callback) compiles only with the convention of its pointer type, and scripts/check-dialect
// forbids the casts that would hide a missing one. The assertions name the tool's own
// callbacks, so a change to one fails here, saying which.

#include "ui/program_window.h"

#include <windows.h>

#include <type_traits>

namespace {

struct StandInState {
    HWND window = nullptr;
};

LRESULT handleStandIn(StandInState&, UINT, WPARAM, LPARAM) {
    return 0;
}

static_assert(
    std::is_same_v<
        decltype(&rr::ui::program_window_detail::windowProcedure<StandInState, handleStandIn>),
        WNDPROC>,
    "every window's procedure has the convention of WNDPROC");

} // namespace
