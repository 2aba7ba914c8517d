#pragma once
// The shape both top-level windows share. A window owns what it keeps, its `State`: the state
// handed to createProgramWindow is attached to the window on WM_NCCREATE, reached through the
// window for every later message, and deleted once the window has gone (WM_NCDESTROY). The
// window counts itself open for as long (ui/window_count.h).
//
// Every message after WM_NCCREATE goes to the window's own procedure,
// `Handle(State&, message, wParam, lParam)`, a switch of one-line cases; no exception leaves
// the window procedure. `State` has a member `HWND window`.

#include "ui/display_scale.h"
#include "ui/look.h"
#include "ui/window_class.h"
#include "ui/window_count.h"

#include <windows.h>

#include <memory>

namespace rr::ui {

// A fixed frame with a title bar, system menu, close and minimise buttons; no maximising.
constexpr DWORD kProgramWindowStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;

struct ProgramWindowFrame {
    const char* className;
    const char* caption;
    int width; // outer size at 96 DPI
    int height;
};

// The state attached to `window`: nullptr before WM_NCCREATE and after WM_NCDESTROY.
template <typename State> State* attachedState(HWND window) {
    return reinterpret_cast<State*>(GetWindowLongPtrA(window, GWLP_USERDATA));
}

// Parameters of WM_ERASEBKGND and the WM_CTLCOLOR messages.
inline HDC dcOf(WPARAM wParam) {
    return reinterpret_cast<HDC>(wParam);
}
inline HWND controlOf(LPARAM lParam) {
    return reinterpret_cast<HWND>(lParam);
}

namespace program_window_detail {

template <typename State> using Procedure = LRESULT (*)(State&, UINT, WPARAM, LPARAM);

// A creation message that threw makes the creation fail; any other is taken as handled.
inline LRESULT resultAfterFailure(UINT message) {
    if (message == WM_NCCREATE) {
        return FALSE;
    }
    return message == WM_CREATE ? -1 : 0;
}

// Counts the window out when the teardown ends, however it ends.
struct CountedOut {
    CountedOut() = default;
    CountedOut(const CountedOut&) = delete;
    CountedOut& operator=(const CountedOut&) = delete;
    ~CountedOut() { countWindowClosed(); }
};

template <typename State> void attach(HWND window, LPARAM lParam) {
    auto* create = reinterpret_cast<CREATESTRUCTA*>(lParam);
    auto* owner = static_cast<std::unique_ptr<State>*>(create->lpCreateParams);
    State* state = owner->release();
    state->window = window;
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(state));
    countWindowOpened();
}

template <typename State, Procedure<State> Handle>
LRESULT tearDown(HWND window, WPARAM wParam, LPARAM lParam) {
    CountedOut countedOut;
    std::unique_ptr<State> state(attachedState<State>(window));
    SetWindowLongPtrA(window, GWLP_USERDATA, 0);
    return Handle(*state, WM_NCDESTROY, wParam, lParam);
}

template <typename State, Procedure<State> Handle>
LRESULT dispatch(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        attach<State>(window, lParam);
    }
    State* state = attachedState<State>(window);
    if (state == nullptr) {
        return DefWindowProcA(window, message, wParam, lParam);
    }
    if (message == WM_NCDESTROY) {
        return tearDown<State, Handle>(window, wParam, lParam);
    }
    return Handle(*state, message, wParam, lParam);
}

template <typename State, Procedure<State> Handle>
LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    try {
        return dispatch<State, Handle>(window, message, wParam, lParam);
    } catch (...) {
        return resultAfterFailure(message);
    }
}

} // namespace program_window_detail

// Where a window of `frame` lies at `dpi`: centred on the screen at its outer size for `dpi`.
inline RECT centredPlace(const ProgramWindowFrame& frame, UINT dpi) {
    int width = scaledLength(frame.width, dpi);
    int height = scaledLength(frame.height, dpi);
    POINT origin = centredOrigin(width, height);
    return RECT{origin.x, origin.y, origin.x + width, origin.y + height};
}

// Moves and sizes a window (or a unit) to `place`, keeping its stacking and activation.
inline void placeWindow(HWND window, const RECT& place) {
    SetWindowPos(window, nullptr, place.left, place.top, place.right - place.left,
                 place.bottom - place.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

// Answers WM_DPICHANGED for the frame: the window takes the place Windows suggests for the new
// DPI, which keeps it on the monitor it was moved to. Its units are the window's to rescale.
inline void moveToSuggestedPlace(HWND window, LPARAM lParam) {
    placeWindow(window, *reinterpret_cast<const RECT*>(lParam));
}

// The DPI a WM_DPICHANGED message tells (the same across and down).
inline UINT dpiOf(WPARAM wParam) {
    return HIWORD(wParam);
}

// Creates the window hidden, centred on the screen at its size for the DPI it is drawn at, with
// no owner (so it has a taskbar button of its own), `state` then owned by it. Gives nullptr when
// the window cannot be created; the state is gone then too.
template <typename State, program_window_detail::Procedure<State> Handle>
HWND createProgramWindow(HINSTANCE instance, const ProgramWindowFrame& frame,
                         std::unique_ptr<State> state) {
    WNDPROC procedure = program_window_detail::windowProcedure<State, Handle>;
    if (!registerProgramWindowClass(instance, frame.className, procedure)) {
        return nullptr;
    }
    UINT dpi = systemDpi();
    RECT place = centredPlace(frame, dpi);
    HWND window = CreateWindowExA(0, frame.className, frame.caption, kProgramWindowStyle,
                                  place.left, place.top, place.right - place.left,
                                  place.bottom - place.top, nullptr, nullptr, instance, &state);
    // Aware per monitor, the window takes the scale of the monitor it lies on, which is not the
    // system's once the user has changed the primary screen's scale since signing in.
    if (window != nullptr && windowDpi(window) != dpi) {
        placeWindow(window, centredPlace(frame, windowDpi(window)));
    }
    return window;
}

// Shows a window made by createProgramWindow and paints it at once.
inline void showProgramWindow(HWND window) {
    ShowWindow(window, SW_SHOWNORMAL);
    UpdateWindow(window);
}

} // namespace rr::ui
