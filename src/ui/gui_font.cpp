/*
 * Makes the stock GUI font's face again at another DPI and owns it through ScopedFont; get() falls
 * back to the stock font whenever no font of its own was made.
 */
#include "ui/gui_font.h"

#include "ui/display_scale.h"

namespace rr::ui {

namespace {

HFONT stockFont() {
    return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

} // namespace

GuiFont::GuiFont(UINT dpi) {
    UINT stockDpi = systemDpi();
    if (dpi == stockDpi) {
        return;
    }
    LOGFONTA font{};
    if (GetObjectA(stockFont(), sizeof(font), &font) != sizeof(font)) {
        return;
    }
    // Height and width scale by dpi over the system DPI; a zero width stays zero.
    font.lfHeight = MulDiv(font.lfHeight, static_cast<int>(dpi), static_cast<int>(stockDpi));
    font.lfWidth = MulDiv(font.lfWidth, static_cast<int>(dpi), static_cast<int>(stockDpi));
    own_.reset(CreateFontIndirectA(&font));
}

HFONT GuiFont::get() const {
    return own_.get() != nullptr ? own_.get() : stockFont();
}

} // namespace rr::ui
