#pragma once
// Updates another thread hands to the window without waiting for the window's thread: a
// unit's new text and rows appended to a list. A rename run gives one of each per archive, and
// waiting for a busy window each time cost the run a sixth of its time under Wine; held, they
// reach the screen a few times a second in one trip. The window takes them before it carries
// out any later call on the same unit, so every call still sees the effects of those before it.

#include "ui/units.h"

#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace rr::ui {

// What is held for one unit: its newest text, or the rows to append to it in order.
struct HeldUpdate {
    UnitId unit;
    std::optional<std::string> text;
    std::vector<Row> rows;
};

class HeldUpdates {
public:
    // Both give true when nothing was held before: the window is then told, once, that
    // updates wait for it. A text replaces one still held for the same unit.
    bool holdText(UnitId unit, std::string text);
    bool holdRows(UnitId list, const std::vector<Row>& rows);

    bool holdsFor(UnitId unit) const;
    bool holdsAny() const;
    // Everything held, one update per unit; nothing is held afterwards. Updates of different
    // units do not depend on each other, so their order is not kept.
    std::vector<HeldUpdate> takeAll();

    // What carrying out taken updates threw on the window's thread, thrown again to the thread
    // that held them at its next call.
    void keepFailure(std::exception_ptr failure);
    void rethrowFailure();

private:
    HeldUpdate& heldFor(UnitId unit);

    mutable std::mutex mutex_;
    std::vector<HeldUpdate> held_;
    std::exception_ptr failure_;
};

} // namespace rr::ui
