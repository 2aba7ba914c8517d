/*
 * Brings the program's 96-DPI layout lengths to a given DPI and finds the DPI of the system and of
 * a window. User32 functions newer than Windows 7 are looked up by name on first use, and each
 * pointer is kept in a function-local static. Where a function is missing, the code falls back: to
 * the screen's device context for the system DPI, to the system DPI for a window, and to
 * GetSystemMetrics rescaled from the system DPI.
 */
#include "ui/display_scale.h"

namespace rr::ui {

namespace {

using GetDpiForSystemFunction = UINT(WINAPI*)();
using GetDpiForWindowFunction = UINT(WINAPI*)(HWND);
using GetSystemMetricsForDpiFunction = int(WINAPI*)(int, UINT);

// A function of user32 that Windows 7 lacks, or nullptr there.
template <typename Function> Function laterUser32Function(const char* name) {
    HMODULE user32 = GetModuleHandleA("user32.dll");
    if (user32 == nullptr) {
        return nullptr;
    }
    // GetProcAddress gives nullptr for a name user32 does not export, so callers test the pointer
    // before calling it.
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(user32, name)));
}

UINT screenDpi() {
    HDC screen = GetDC(nullptr);
    if (screen == nullptr) {
        return kLayoutDpi;
    }
    int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    // A failed screen DC or a non-positive reading falls back to kLayoutDpi.
    return dpi > 0 ? static_cast<UINT>(dpi) : kLayoutDpi;
}

} // namespace

int scaledLength(int length, UINT dpi) {
    // MulDiv rounds half away from zero: 55 at 120 DPI is 55*120/96 = 68.75, giving 69.
    return MulDiv(length, static_cast<int>(dpi), static_cast<int>(kLayoutDpi));
}

RECT scaledPlace(int left, int top, int width, int height, UINT dpi) {
    int x = scaledLength(left, dpi);
    int y = scaledLength(top, dpi);
    // Right and bottom are the scaled left or top plus the scaled size, so a unit keeps its scaled
    // width exactly: left 139, width 88 at 144 DPI gives 209 to 341.
    return RECT{x, y, x + scaledLength(width, dpi), y + scaledLength(height, dpi)};
}

UINT systemDpi() {
    // Windows 10 1607 and later; before, a DPI-aware program reads the system's from the screen.
    static const auto getDpiForSystem =
        laterUser32Function<GetDpiForSystemFunction>("GetDpiForSystem");
    return getDpiForSystem != nullptr ? getDpiForSystem() : screenDpi();
}

UINT windowDpi(HWND window) {
    // Windows 10 1607 and later: where it is missing, every window is at the system's DPI.
    static const auto getDpiForWindow =
        laterUser32Function<GetDpiForWindowFunction>("GetDpiForWindow");
    if (getDpiForWindow != nullptr) {
        UINT dpi = getDpiForWindow(window);
        // A zero result falls through to the system's DPI.
        if (dpi != 0) {
            return dpi;
        }
    }
    return systemDpi();
}

int systemMetricAt(int index, UINT dpi) {
    static const auto getSystemMetricsForDpi =
        laterUser32Function<GetSystemMetricsForDpiFunction>("GetSystemMetricsForDpi");
    if (getSystemMetricsForDpi != nullptr) {
        return getSystemMetricsForDpi(index, dpi);
    }
    // Without the per-DPI call, metrics come at the system DPI and are rescaled from it to `dpi`.
    return MulDiv(GetSystemMetrics(index), static_cast<int>(dpi), static_cast<int>(systemDpi()));
}

} // namespace rr::ui
