#include "ui/window_units.h"

#include "ui/main_window_state.h"
#include "ui/tab_order.h"

#include <exception>
#include <utility>
#include <vector>

namespace rr::ui {

namespace {

std::string windowText(HWND control) {
    int length = GetWindowTextLengthA(control);
    if (length <= 0) {
        return {};
    }
    std::vector<char> buffer(static_cast<std::size_t>(length) + 1);
    int got = GetWindowTextA(control, buffer.data(), length + 1);
    return std::string(buffer.data(), static_cast<std::size_t>(got > 0 ? got : 0));
}

} // namespace

void callOnWindowThread(HWND window, const std::function<void()>& work) {
    // An exception must not unwind through user32's message dispatch (in the 32-bit build that
    // ends the program): it is caught on the window's side and thrown again on the caller's.
    std::exception_ptr failure;
    std::function<void()> call = [&work, &failure]() noexcept {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
    };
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
            if (held_.holdsFor(unit)) {
                showHeld(*state);
            }
            work(*state);
        }
    };
    if (onOwnThread()) {
        carryOut();
        return;
    }
    held_.rethrowFailure();
    callOnWindowThread(window_, carryOut);
}

void WindowUnits::told(bool firstHeld, UnitId unit) {
    if (!firstHeld) {
        return;
    }
    // A window whose message queue is full would never hear of them: shown now instead.
    if (!PostMessageA(window_, kUpdatesHeld, 0, 0)) {
        onWindowThread(unit, [](MainWindowState&) {});
    }
}

void WindowUnits::showHeld(MainWindowState& state) {
    lastShown_ = GetTickCount64();
    for (HeldUpdate& update : held_.takeAll()) {
        if (update.text) {
            SetWindowTextA(state.unit(update.unit), update.text->c_str());
        }
        if (VirtualList* list = state.list(update.unit)) {
            list->append(std::move(update.rows));
        }
    }
}

void WindowUnits::showHeldWhenDue() {
    if (!held_.holdsAny()) {
        KillTimer(window_, heldUpdatesTimer_);
        return;
    }
    unsigned long long since = GetTickCount64() - lastShown_;
    if (since < kHeldUpdatesMs) {
        SetTimer(window_, heldUpdatesTimer_, static_cast<UINT>(kHeldUpdatesMs - since), nullptr);
        return;
    }
    KillTimer(window_, heldUpdatesTimer_);
    showHeldNow();
}

void WindowUnits::showHeldNow() {
    MainWindowState* state = stateOf(window_);
    if (state == nullptr) {
        return;
    }
    try {
        showHeld(*state);
    } catch (...) {
        held_.keepFailure(std::current_exception());
    }
}

void WindowUnits::flush() {
    if (onOwnThread()) {
        return; // the window's own calls are never held
    }
    held_.rethrowFailure();
    callOnWindowThread(window_, [this] {
        if (MainWindowState* state = stateOf(window_)) {
            showHeld(*state);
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
        told(held_.holdText(unit, std::string(text)), unit);
        return;
    }
    std::string copy(text);
    onWindowThread(unit, [&](MainWindowState& s) { SetWindowTextA(s.unit(unit), copy.c_str()); });
}

void WindowUnits::setEnabled(UnitId button, bool enabled) {
    onWindowThread(button, [&](MainWindowState& s) {
        HWND control = s.unit(button);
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
    if (firstRow < 0) {
        return result;
    }
    onWindowThread(list, [&](MainWindowState& s) {
        if (VirtualList* l = s.list(list)) {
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
        }
    });
}

} // namespace rr::ui
