#include "ui/about_window.h"

#include "ui/child_unit.h"
#include "ui/display_scale.h"
#include "ui/gui_font.h"
#include "ui/program_window.h"
#include "ui/window_icons.h"
#include "ui/window_look.h"

#include <utility>

namespace rr::ui {

const char kUsageText[] =
    "软件使用步骤：\r\n"
    "1、浏览选择存放压缩文件的目录；\r\n"
    "2、填写后缀名（程序会查找压缩包内是否有该后缀名的文件，如果有会以该文件名作为压缩包修改后"
    "文件名）；\r\n"
    "3、点击 文件更名，开始执行；\r\n"
    "\r\n"
    "软件会自动记录路径和后缀名，减少后期重复输入的麻烦；\r\n"
    "\r\n"
    "\r\n"
    "本软件是一款免费的RAR压缩文件批量改名工具，可以一次为成千上万个压缩包改名，欢迎免费使用"
    "和传播。下方列表逐行说明每个压缩包的结果：改了名、作为副本删除，或为什么保留原名。新文件名"
    "已被逐字节相同的副本占用时，该压缩包被删除并放入回收站（没有回收站的U盘和网络驱动器上直接"
    "删除，内容仍在副本中）；被其他文件占用时保留原名。分卷压缩包整套一起改名。";

namespace {

constexpr ProgramWindowFrame kAboutWindow{"RarRenameAboutWindow", kAboutWindowCaption,
                                          kAboutWindowWidth, kAboutWindowHeight};

// What one about window keeps, owned by the window and reached through it.
struct AboutWindowState {
    HWND window = nullptr;
    HWND ok = nullptr;
    HWND label = nullptr;
    WindowLook look;
    // The DPI the window and its units are laid out for, their font and the icon's images.
    UINT dpi = kLayoutDpi;
    GuiFont font;
    WindowIcons icons;
};

// Touched only on the window thread.
HWND openWindow = nullptr;

AboutWindowState* stateOf(HWND window) {
    return attachedState<AboutWindowState>(window);
}

RECT placeAt(const RECT& place, UINT dpi) {
    return scaledPlace(place.left, place.top, place.right - place.left, place.bottom - place.top,
                       dpi);
}

bool createUnits(AboutWindowState& state, HINSTANCE instance) {
    // Created in stacking order: each child goes below the ones before it.
    state.ok = createChildUnit(state.window, instance,
                               {"BUTTON", kAboutOkText,
                                BS_PUSHBUTTON | BS_CENTER | BS_VCENTER | WS_TABSTOP, 0,
                                placeAt(kAboutOkRect, state.dpi), kAboutOkId, state.font.get()});
    // A plain left-aligned static wraps at word breaks; "&" stays a character.
    state.label =
        createChildUnit(state.window, instance,
                        {"STATIC", kUsageText, SS_LEFT | SS_NOPREFIX, WS_EX_STATICEDGE,
                         placeAt(kAboutLabelRect, state.dpi), kAboutLabelId, state.font.get()});
    return state.ok != nullptr && state.label != nullptr;
}

LRESULT onCreate(AboutWindowState& state, const CREATESTRUCTA& create) {
    state.dpi = windowDpi(state.window);
    state.font = GuiFont(state.dpi);
    state.icons.show(state.window, state.dpi);
    return createUnits(state, create.hInstance) ? 0 : -1;
}

// The window was moved to a monitor of another scale (or the scale was changed).
LRESULT onDpiChanged(AboutWindowState& state, WPARAM wParam, LPARAM lParam) {
    moveToSuggestedPlace(state.window, lParam);
    state.dpi = dpiOf(wParam);
    GuiFont font(state.dpi);
    rescaleChildUnit(state.ok, placeAt(kAboutOkRect, state.dpi), font.get());
    rescaleChildUnit(state.label, placeAt(kAboutLabelRect, state.dpi), font.get());
    // Both units have let go of the old font, which goes now.
    state.font = std::move(font);
    state.icons.show(state.window, state.dpi);
    return 0;
}

LRESULT onCommand(AboutWindowState& state, WPARAM wParam) {
    if (LOWORD(wParam) == kAboutOkId && HIWORD(wParam) == BN_CLICKED) {
        DestroyWindow(state.window);
    }
    return 0;
}

// OK is the only unit that takes the focus.
LRESULT onActivate(AboutWindowState& state, WPARAM wParam) {
    if (LOWORD(wParam) != WA_INACTIVE) {
        SetFocus(state.ok);
    }
    return 0;
}

LRESULT onSetFocus(AboutWindowState& state) {
    if (state.ok != nullptr) {
        SetFocus(state.ok);
    }
    return 0;
}

LRESULT onStaticColour(AboutWindowState& state, WPARAM wParam, LPARAM lParam) {
    if (controlOf(lParam) != state.label) {
        return DefWindowProcA(state.window, WM_CTLCOLORSTATIC, wParam, lParam);
    }
    return state.look.colourLabel(dcOf(wParam));
}

LRESULT onGone(AboutWindowState& state) {
    if (openWindow == state.window) {
        openWindow = nullptr;
    }
    return 0;
}

LRESULT handleMessage(AboutWindowState& state, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE:
        return onCreate(state, *reinterpret_cast<CREATESTRUCTA*>(lParam));
    case WM_COMMAND:
        return onCommand(state, wParam);
    case WM_ACTIVATE:
        return onActivate(state, wParam);
    case WM_SETFOCUS:
        return onSetFocus(state);
    case WM_DPICHANGED:
        return onDpiChanged(state, wParam, lParam);
    case WM_ERASEBKGND:
        return state.look.eraseBackground(state.window, dcOf(wParam));
    case WM_CTLCOLORSTATIC:
        return onStaticColour(state, wParam, lParam);
    case WM_NCDESTROY:
        return onGone(state);
    default:
        return DefWindowProcA(state.window, message, wParam, lParam);
    }
}

void bringToFront(HWND window) {
    if (IsIconic(window)) {
        ShowWindow(window, SW_RESTORE);
    }
    SetForegroundWindow(window);
    SetActiveWindow(window);
}

} // namespace

HWND openAboutWindow(HINSTANCE instance) {
    if (openWindow != nullptr) {
        bringToFront(openWindow);
        return openWindow;
    }
    // No owner: the window stands beside the main window with a taskbar button of its own.
    HWND window = createProgramWindow<AboutWindowState, handleMessage>(
        instance, kAboutWindow, std::make_unique<AboutWindowState>());
    if (window == nullptr) {
        return nullptr;
    }
    openWindow = window;
    showProgramWindow(window);
    SetForegroundWindow(window);
    SetFocus(stateOf(window)->ok);
    return window;
}

HWND aboutWindow() {
    return openWindow;
}

bool handleAboutWindowKeys(const MSG& message) {
    HWND window = openWindow;
    if (window == nullptr || message.message != WM_KEYDOWN) {
        return false;
    }
    if (message.hwnd != window && !IsChild(window, message.hwnd)) {
        return false;
    }
    switch (message.wParam) {
    case VK_ESCAPE:
        SendMessageA(window, WM_CLOSE, 0, 0);
        return true;
    case VK_TAB:
    case VK_RETURN:
        if (AboutWindowState* state = stateOf(window)) {
            SetFocus(state->ok);
        }
        return true;
    default:
        return false;
    }
}

} // namespace rr::ui
