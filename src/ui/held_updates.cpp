/*
 * Queues text and row updates per unit under one mutex, so a worker thread never waits for the
 * window's thread. The window takes the whole queue at once. A failure raised while applying it is
 * stored until the worker rethrows it.
 */
#include "ui/held_updates.h"

#include <algorithm>
#include <utility>

namespace rr::ui {

// Called only with the mutex held; it finds the unit's entry or appends an empty one, so each unit
// has at most one entry.
HeldUpdate& HeldUpdates::heldFor(UnitId unit) {
    auto found = std::find_if(held_.begin(), held_.end(),
                              [unit](const HeldUpdate& update) { return update.unit == unit; });
    if (found != held_.end()) {
        return *found;
    }
    held_.push_back(HeldUpdate{unit, std::nullopt, {}});
    return held_.back();
}

bool HeldUpdates::holdText(UnitId unit, std::string text) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Tested before adding, so true goes only to the call that makes the queue non-empty.
    bool first = held_.empty();
    heldFor(unit).text = std::move(text);
    return first;
}

bool HeldUpdates::holdRows(UnitId list, const std::vector<Row>& rows) {
    std::lock_guard<std::mutex> lock(mutex_);
    bool first = held_.empty();
    std::vector<Row>& held = heldFor(list).rows;
    // Rows pile up in arrival order across calls, whereas a newer text replaces an older one.
    held.insert(held.end(), rows.begin(), rows.end());
    return first;
}

bool HeldUpdates::holdsFor(UnitId unit) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return std::any_of(held_.begin(), held_.end(),
                       [unit](const HeldUpdate& update) { return update.unit == unit; });
}

bool HeldUpdates::holdsAny() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return !held_.empty();
}

std::vector<HeldUpdate> HeldUpdates::takeAll() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<HeldUpdate> taken;
    taken.swap(held_);
    return taken;
}

void HeldUpdates::keepFailure(std::exception_ptr failure) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Only the first failure is kept until it is rethrown.
    if (!failure_) {
        failure_ = std::move(failure);
    }
}

void HeldUpdates::rethrowFailure() {
    std::exception_ptr failure;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Swapping under the lock clears the stored failure, so it is thrown once, and outside the
        // lock.
        failure.swap(failure_);
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

} // namespace rr::ui
