#pragma once
// How both windows paint themselves and their units: a window-blue background, yellow labels
// on opaque blue, blue edit text on yellow. Owns the brushes it paints with, so each window
// keeps one for as long as it exists.

#include "ui/scoped_object.h"

#include <windows.h>

namespace rr::ui {

class WindowLook {
public:
    WindowLook();

    // Answers WM_ERASEBKGND: the whole client area in window blue.
    LRESULT eraseBackground(HWND window, HDC dc) const;
    // Answers WM_CTLCOLORSTATIC for a label.
    LRESULT colourLabel(HDC dc) const;
    // Answers WM_CTLCOLOREDIT.
    LRESULT colourEdit(HDC dc) const;

private:
    ScopedBrush background_;
    ScopedBrush editBackground_;
};

} // namespace rr::ui
