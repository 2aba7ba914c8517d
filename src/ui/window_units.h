#pragma once
// The unit operations of a real main window. The window's controls are only ever touched by
// their own thread: a call from another thread is carried there with SendMessage and waits,
// except a new text or appended rows, which are held for the window (ui/held_updates.h). What
// waits for the window (those held updates and the lists' row counts) reaches the screen in
// one showing, as often as the showing pace allows (ui/showing_pace.h), on one timer.

#include "ui/held_updates.h"
#include "ui/showing_pace.h"
#include "ui/units.h"
#include "ui/window_messages.h"

#include <windows.h>

#include <functional>

namespace rr::ui {

struct MainWindowState;

// Runs `work` on `window`'s thread from another thread and waits for it. An exception `work`
// throws never reaches the window's thread: it is thrown again here, on the caller's.
void callOnWindowThread(HWND window, const std::function<void()>& work);

class WindowUnits : public Units {
public:
    // The window calls showHeldWhenDue() on kShowingTimer and on kUpdatesHeld.
    explicit WindowUnits(HWND window) : window_(window) {}

    std::string text(UnitId unit) override;
    void setText(UnitId unit, std::string_view text) override;
    void setEnabled(UnitId button, bool enabled) override;
    int rowCount(UnitId list) override;
    void deleteAllRows(UnitId list) override;
    std::vector<std::string> cells(UnitId list, int column, int firstRow, int count) override;
    void appendRows(UnitId list, const std::vector<Row>& rows) override;
    void flush() override;

    // On the window's thread: shows what waits for the window now if the pace allows, else
    // sets the timer for when it will. A failure is kept for the thread that held the updates.
    void showHeldWhenDue();
    // On the window's thread: shows what waits now, keeping a failure as above.
    void showHeldNow();

private:
    // Puts the held texts and rows in their units; throws what that threw. The lists' row
    // counts follow at the next showing.
    void placeHeld(MainWindowState& state);
    // Sets the timer for the next showing the pace allows.
    void showLater();
    bool waitsToShow(const MainWindowState& state) const;
    bool onOwnThread() const;
    // Runs `work` on the window's thread with the window's state, after any updates held for
    // `unit`; does nothing once the window is gone.
    void onWindowThread(UnitId unit, const std::function<void(MainWindowState&)>& work);
    // Tells the window of the first update held since it last showed them.
    void told(bool firstHeld, UnitId unit);

    HWND window_;
    HeldUpdates held_;
    // The window's thread's alone.
    ShowingPace pace_;
};

} // namespace rr::ui
