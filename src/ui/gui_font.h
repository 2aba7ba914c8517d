#pragma once
// The system's default GUI font at a window's DPI. Windows makes the stock font for the system's
// DPI; a window drawn at another (a monitor of another scale) gets a font of its own, the same
// face at the same point size, which this object owns.

#include "ui/scoped_object.h"

#include <windows.h>

namespace rr::ui {

class GuiFont {
public:
    // The stock font itself.
    GuiFont() = default;
    // The stock font when `dpi` is the system's, else one made for `dpi`; the stock font when
    // none can be made.
    explicit GuiFont(UINT dpi);

    HFONT get() const;

private:
    ScopedFont own_;
};

} // namespace rr::ui
