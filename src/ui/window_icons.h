#pragma once
// The program icon of one window, in its title bar (small) and in the task switcher (large):
// each image loaded for the size the window's DPI asks, so Windows picks the icon's image
// nearest that size rather than stretching one made for another scale.

#include "ui/scoped_object.h"

#include <windows.h>

namespace rr::ui {

class WindowIcons {
public:
    // Hands `window` the program icon at the sizes for `dpi`; those it had from here go.
    // A window keeps its class's icons when the program carries none.
    void show(HWND window, UINT dpi);

private:
    ScopedIcon large_;
    ScopedIcon small_;
};

} // namespace rr::ui
