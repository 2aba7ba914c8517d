#pragma once
// The unit operations of a real main window. The window's controls are only ever touched by
// their own thread: a call from another thread is carried there with SendMessage and waits,
// except a new text or appended rows, which are held for the window (ui/held_updates.h) and
// reach the screen within kHeldUpdatesMs.

#include "ui/held_updates.h"
#include "ui/units.h"

#include <windows.h>

#include <functional>

namespace rr::ui {

struct MainWindowState;

// Carries a std::function<void()>* in lParam to the window's thread.
constexpr UINT kCallOnWindowThread = WM_APP + 1;
// Tells the window's thread that updates are held for it.
constexpr UINT kUpdatesHeld = WM_APP + 3;
// Held updates reach the screen at most this often: ten times a second reads as live.
constexpr unsigned kHeldUpdatesMs = 100;

// Runs `work` on `window`'s thread from another thread and waits for it. An exception `work`
// throws never reaches the window's thread: it is thrown again here, on the caller's.
void callOnWindowThread(HWND window, const std::function<void()>& work);

class WindowUnits : public Units {
public:
    // `heldUpdatesTimer` names the timer on the window that shows held updates; the window
    // calls showHeldWhenDue() on it and on kUpdatesHeld.
    WindowUnits(HWND window, UINT_PTR heldUpdatesTimer)
        : window_(window), heldUpdatesTimer_(heldUpdatesTimer) {}

    std::string text(UnitId unit) override;
    void setText(UnitId unit, std::string_view text) override;
    void setEnabled(UnitId button, bool enabled) override;
    int rowCount(UnitId list) override;
    void deleteAllRows(UnitId list) override;
    std::vector<std::string> cells(UnitId list, int column, int firstRow, int count) override;
    void appendRows(UnitId list, const std::vector<Row>& rows) override;
    void flush() override;

    // On the window's thread: shows the held updates now if the last showing was at least
    // kHeldUpdatesMs ago, else sets the timer for when it will be. A failure is kept for the
    // thread that held them.
    void showHeldWhenDue();
    // On the window's thread: shows the held updates now, keeping a failure as above.
    void showHeldNow();

private:
    // Shows the held updates; throws what showing them threw.
    void showHeld(MainWindowState& state);
    bool onOwnThread() const;
    // Runs `work` on the window's thread with the window's state, after any updates held for
    // `unit`; does nothing once the window is gone.
    void onWindowThread(UnitId unit, const std::function<void(MainWindowState&)>& work);
    // Tells the window of the first update held since it last showed them.
    void told(bool firstHeld, UnitId unit);

    HWND window_;
    UINT_PTR heldUpdatesTimer_;
    HeldUpdates held_;
    // When held updates were last shown (GetTickCount64); the window's thread's alone.
    unsigned long long lastShown_ = 0;
};

} // namespace rr::ui
