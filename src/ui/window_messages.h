#pragma once
// The main window's own messages and its one timer, named here alone so no two share a number.

#include <windows.h>

namespace rr::ui {

// Carries a std::function<void()>* in lParam to the window's thread (callOnWindowThread).
constexpr UINT kCallOnWindowThread = WM_APP + 1;
// A run started by 按钮2 has ended.
constexpr UINT kRunFinished = WM_APP + 2;
// Updates are held for the window (ui/held_updates.h) since it last took them.
constexpr UINT kUpdatesHeld = WM_APP + 3;

// Fires when the showing pace (ui/showing_pace.h) next lets held updates and the lists' row
// counts reach the screen.
constexpr UINT_PTR kShowingTimer = 1;

} // namespace rr::ui
