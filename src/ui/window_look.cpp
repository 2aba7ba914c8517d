/*
 * Creates two solid brushes once per WindowLook and returns them from the erase and control-colour
 * handlers, setting the device context's text and background colours to match each brush.
 */
#include "ui/window_look.h"

#include "ui/look.h"

namespace rr::ui {

namespace {

LRESULT brushResult(const ScopedBrush& brush) {
    return reinterpret_cast<LRESULT>(brush.get());
}

} // namespace

WindowLook::WindowLook()
    : background_(CreateSolidBrush(kWindowBlue)),
      editBackground_(CreateSolidBrush(kEditBackground)) {}

LRESULT WindowLook::eraseBackground(HWND window, HDC dc) const {
    RECT client;
    GetClientRect(window, &client);
    FillRect(dc, &client, background_.get());
    // A nonzero result tells Windows the background is done, so it does not erase it again.
    return 1; // erased
}

LRESULT WindowLook::colourLabel(HDC dc) const {
    SetTextColor(dc, kLabelText);
    SetBkColor(dc, kWindowBlue);
    SetBkMode(dc, OPAQUE);
    // The returned brush fills the part of the label that its text does not cover.
    return brushResult(background_);
}

LRESULT WindowLook::colourEdit(HDC dc) const {
    SetTextColor(dc, kEditText);
    SetBkColor(dc, kEditBackground);
    return brushResult(editBackground_);
}

} // namespace rr::ui
