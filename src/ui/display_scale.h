#pragma once
// The display scale a window is drawn at, as its DPI, and the program's layout, given in pixels
// at 96 DPI, brought to it. The program is DPI-aware through its manifest: per monitor (version
// 2) where Windows has it, else at the system's DPI. The functions that came after Windows 7 are
// looked up when first needed, so the program still starts where they are missing.

#include <windows.h>

namespace rr::ui {

// The DPI the layout's pixels are given at: a display scale of 100%.
constexpr UINT kLayoutDpi = 96;

// A length of the layout at `dpi`, rounded as Windows rounds its own (MulDiv).
int scaledLength(int length, UINT dpi);

// A unit's place (left, top, width, height at 96 DPI) at `dpi`: each of the four scaled.
RECT scaledPlace(int left, int top, int width, int height, UINT dpi);

// The DPI of the system: that of the primary screen when the user signed in, which the stock
// objects (the default GUI font) are made for.
UINT systemDpi();

// The DPI `window` is drawn at: its monitor's where the program is aware per monitor, else the
// system's.
UINT windowDpi(HWND window);

// A GetSystemMetrics size as it is at `dpi`.
int systemMetricAt(int index, UINT dpi);

} // namespace rr::ui
