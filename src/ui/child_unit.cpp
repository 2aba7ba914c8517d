/*
 * Turns a ChildUnit description into a visible child control that carries its font, and later
 * gives an existing control a new place and font; both take the place as a RECT and pass its width
 * and height to Windows.
 */
#include "ui/child_unit.h"

namespace rr::ui {

namespace {
constexpr DWORD kUnitStyle = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS;
} // namespace

HWND createChildUnit(HWND parent, HINSTANCE instance, const ChildUnit& unit) {
    const RECT& place = unit.place;
    HWND control = CreateWindowExA(
        unit.exStyle, unit.className, unit.text, kUnitStyle | unit.style, place.left, place.top,
        place.right - place.left, place.bottom - place.top, parent,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(unit.id)), instance, nullptr);
    if (control == nullptr) {
        return nullptr;
    }
    // FALSE asks for no redraw, since the control has only just been created.
    SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(unit.font), FALSE);
    return control;
}

void rescaleChildUnit(HWND control, const RECT& place, HFONT font) {
    // TRUE redraws at once, since the control is already showing the old font.
    SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    SetWindowPos(control, nullptr, place.left, place.top, place.right - place.left,
                 place.bottom - place.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

} // namespace rr::ui
