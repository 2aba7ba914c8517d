#pragma once
// A unit of one of the program's windows: a visible child control in the system's default GUI
// font (at the window's DPI), named by its control identifier.

#include <windows.h>

namespace rr::ui {

struct ChildUnit {
    const char* className;
    const char* text;
    DWORD style; // beyond the child, visible and sibling-clipping styles every unit has
    DWORD exStyle;
    RECT place; // client coordinates, outer size
    int id;
    HFONT font;
};

// The unit made, or nullptr when it cannot be created.
HWND createChildUnit(HWND parent, HINSTANCE instance, const ChildUnit& unit);

// Gives a unit its place and font anew, as when its window has moved to another DPI.
void rescaleChildUnit(HWND control, const RECT& place, HFONT font);

} // namespace rr::ui
