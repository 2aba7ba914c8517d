/*
 * Carries the unit operations to the main window's thread. Calls made on that thread run at once.
 * From another thread, setText and appendRows only hold their update and post kUpdatesHeld for the
 * first one, while other calls go through callOnWindowThread and wait. Held updates are placed
 * before any later call on the same unit and before flush returns. The lists' counts reach the
 * control in showHeldNow, timed by ShowingPace through kShowingTimer, and a failure while showing
 * is kept and thrown to the worker at its next call.
 */
#include "ui/window_units.h"

#include "ui/main_window_state.h"
#include "ui/tab_order.h"

#include <algorithm>
#include <exception>
#include <utility>
#include <vector>

namespace rr::ui {

namespace {

std::string windowText(HWND control) {
    // The length is asked for first, and the buffer gets one extra byte for the terminator.
    int length = GetWindowTextLengthA(control);
    if (length <= 0) {
        return {};
    }
    std::vector<char> buffer(static_cast<std::size_t>(length) + 1);
    int got = GetWindowTextA(control, buffer.data(), length + 1);
    // Only the count GetWindowTextA reports is kept, and a failed read gives an empty string.
    return std::string(buffer.data(), static_cast<std::size_t>(got > 0 ? got : 0));
}

// Milliseconds on the performance counter: a showing often costs less than one step of
// GetTickCount64.
unsigned long long nowMs() {
    LARGE_INTEGER now;
    LARGE_INTEGER frequency;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    auto ticks = static_cast<unsigned long long>(now.QuadPart);
    auto perSecond = static_cast<unsigned long long>(frequency.QuadPart);
    // Whole seconds and the remainder are scaled apart so that ticks * 1000 does not overflow: at
    // 10,000,000 Hz, 25,000,000 ticks give 2 * 1000 + 5,000,000 * 1000 / 10,000,000 = 2500 ms.
    return ticks / perSecond * 1000 + ticks % perSecond * 1000 / perSecond;
}

} // namespace

void callOnWindowThread(HWND window, const std::function<void()>& work) {
    // An exception must not unwind through user32's message dispatch (in the 32-bit build that
    // ends the program): it is caught on the window's side and thrown again on the caller's.
    std::exception_ptr failure;
    // The captured references stay valid because SendMessageA returns only after the window's
    // thread has run the call.
    std::function<void()> call = [&work, &failure]() noexcept {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
    };
    // lParam carries the address of `call`, which the window reads back as a
    // std::function<void()>*.
    SendMessageA(window, kCallOnWindowThread, 0, reinterpret_cast<LPARAM>(&call));
    if (failure) {
        std::rethrow_exception(failure);
    }
}

bool WindowUnits::onOwnThread() const {
    return GetWindowThreadProcessId(window_, nullptr) == GetCurrentThreadId();
}

void WindowUnits::onWindowThread(UnitId unit, const std::function<void(MainWindowState&)>& work) {
    auto carryOut = [this, unit, &work] {
        if (MainWindowState* state = stateOf(window_)) {
            // Placing held updates first means this call sees every text or row held for the unit
            // before it, so a rowCount that follows appended rows counts them.
            if (held_.holdsFor(unit)) {
                placeHeld(*state);
            }
            work(*state);
        }
    };
    if (onOwnThread()) {
        carryOut();
        return;
    }
    // A failure from an earlier showing is thrown here, on the worker's thread, before more work
    // is sent.
    held_.rethrowFailure();
    callOnWindowThread(window_, carryOut);
}

void WindowUnits::told(bool firstHeld, UnitId unit) {
    // Only the first update held since the last showing posts a message; later ones join it.
    if (!firstHeld) {
        return;
    }
    // A window whose message queue is full would never hear of them: shown now instead.
    if (!PostMessageA(window_, kUpdatesHeld, 0, 0)) {
        // The empty work still runs carryOut, which places the updates held for `unit` while the
        // caller waits.
        onWindowThread(unit, [](MainWindowState&) {});
    }
}

void WindowUnits::placeHeld(MainWindowState& state) {
    // Taking everything empties the store in one step, so a worker's next update counts as the
    // first again.
    std::vector<HeldUpdate> taken = held_.takeAll();
    showLater(); // whatever happens below, the lists' counts get their showing
    for (HeldUpdate& update : taken) {
        if (update.text) {
            SetWindowTextA(state.unit(update.unit), update.text->c_str());
        }
        // list() gives nullptr for a unit that is not a list, so only texts are placed there.
        if (VirtualList* list = state.list(update.unit)) {
            list->append(std::move(update.rows));
        }
    }
}

bool WindowUnits::waitsToShow(const MainWindowState& state) const {
    // Something waits when updates are held or when either list has rows its control does not
    // count yet.
    return held_.holdsAny() || state.upperList.countStale() || state.lowerList.countStale();
}

void WindowUnits::showLater() {
    // A timer due at once still fires after the messages already waiting.
    auto wait = static_cast<UINT>(std::max<unsigned long long>(pace_.waitAt(nowMs()), 1));
    // Setting the same timer id again replaces the pending one, so only one showing timer is ever
    // set; a wait of 0 from waitAt becomes 1 ms.
    SetTimer(window_, kShowingTimer, wait, nullptr);
}

void WindowUnits::showHeldWhenDue() {
    MainWindowState* state = stateOf(window_);
    // With nothing left to show, the timer stops instead of firing for nothing.
    if (state == nullptr || !waitsToShow(*state)) {
        KillTimer(window_, kShowingTimer);
        return;
    }
    // When it is too early, the timer is set again for the time that remains.
    if (pace_.waitAt(nowMs()) > 0) {
        showLater();
        return;
    }
    KillTimer(window_, kShowingTimer);
    showHeldNow();
}

void WindowUnits::showHeldNow() {
    MainWindowState* state = stateOf(window_);
    if (state == nullptr) {
        return;
    }
    // The pace makes the next interval ten times what this showing cost, from this start to the
    // end below.
    unsigned long long start = nowMs();
    try {
        placeHeld(*state);
        KillTimer(window_, kShowingTimer); // shown whole: nothing waits
        // refreshCount sets the count only on a list whose count is stale.
        state->upperList.refreshCount();
        state->lowerList.refreshCount();
    } catch (...) {
        // The failure is kept, not thrown, because this runs inside the window procedure.
        // placeHeld set the timer before it could throw, so another showing follows.
        held_.keepFailure(std::current_exception());
    }
    // The cost is recorded even when the showing failed.
    pace_.shown(start, nowMs());
}

void WindowUnits::flush() {
    if (onOwnThread()) {
        return; // the window's own calls are never held
    }
    held_.rethrowFailure();
    // This returns only after every held update has been placed in its unit.
    callOnWindowThread(window_, [this] {
        if (MainWindowState* state = stateOf(window_)) {
            placeHeld(*state);
        }
    });
}

std::string WindowUnits::text(UnitId unit) {
    std::string result;
    onWindowThread(unit, [&](MainWindowState& s) { result = windowText(s.unit(unit)); });
    return result;
}

void WindowUnits::setText(UnitId unit, std::string_view text) {
    if (!onOwnThread()) {
        held_.rethrowFailure();
        // From a worker, the text is held and the worker does not wait for the window.
        told(held_.holdText(unit, std::string(text)), unit);
        return;
    }
    std::string copy(text);
    // The copy gives SetWindowTextA a terminated string, which a string_view need not be.
    onWindowThread(unit, [&](MainWindowState& s) { SetWindowTextA(s.unit(unit), copy.c_str()); });
}

void WindowUnits::setEnabled(UnitId button, bool enabled) {
    onWindowThread(button, [&](MainWindowState& s) {
        HWND control = s.unit(button);
        // Focus moves on before the button is disabled, so keyboard focus does not stay on a
        // control that takes none.
        if (!enabled && GetFocus() == control) {
            moveFocus(s, TabDirection::Forward);
        }
        EnableWindow(control, enabled ? TRUE : FALSE);
    });
}

int WindowUnits::rowCount(UnitId list) {
    int count = 0;
    onWindowThread(list, [&](MainWindowState& s) {
        if (VirtualList* l = s.list(list)) {
            count = l->rowCount();
        }
    });
    return count;
}

void WindowUnits::deleteAllRows(UnitId list) {
    onWindowThread(list, [&](MainWindowState& s) {
        if (VirtualList* l = s.list(list)) {
            l->deleteAll();
        }
    });
}

std::vector<std::string> WindowUnits::cells(UnitId list, int column, int firstRow, int count) {
    std::vector<std::string> result;
    // A count of 0 or less also gives an empty result, because the loop condition fails at once.
    if (firstRow < 0) {
        return result;
    }
    onWindowThread(list, [&](MainWindowState& s) {
        if (VirtualList* l = s.list(list)) {
            // With firstRow 8, count 5 and 10 rows, only rows 8 and 9 are read.
            for (int row = firstRow; row - firstRow < count && row < l->rowCount(); ++row) {
                result.push_back(l->cell(row, column));
            }
        }
    });
    return result;
}

void WindowUnits::appendRows(UnitId list, const std::vector<Row>& rows) {
    if (!onOwnThread()) {
        held_.rethrowFailure();
        told(held_.holdRows(list, rows), list);
        return;
    }
    onWindowThread(list, [&](MainWindowState& s) {
        if (VirtualList* l = s.list(list)) {
            l->append(rows);
            // On the window's own thread the rows land at once, but the control's count still
            // waits for the timer.
            showLater();
        }
    });
}

} // namespace rr::ui
