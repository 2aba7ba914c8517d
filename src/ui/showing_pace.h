#pragma once
// How often what waits for the window reaches the screen during a run: the held texts and rows
// and the lists' row counts, all in one showing. Ten times a second reads as live. But under
// Wine one row-count update redraws both scroll bars, each at a few hundred requests to the
// Wine server, and on a loaded machine took 60 to 200 ms: every 100 ms it held the window's
// thread a third of a rename run. So the next showing waits ten times as long as the last one
// took, up to a second: showing takes at most a tenth of the window's thread, and where it is
// quick (Windows) it comes every 100 ms.

#include <algorithm>

namespace rr::ui {

class ShowingPace {
public:
    static constexpr unsigned long long kFastestMs = 100;
    static constexpr unsigned long long kSlowestMs = 1000;
    static constexpr unsigned long long kCostFactor = 10;

    // How long the next showing still waits at `nowMs`; 0 when it is due.
    unsigned long long waitAt(unsigned long long nowMs) const {
        unsigned long long due = lastStartMs_ + intervalMs_;
        return nowMs >= due ? 0 : due - nowMs;
    }

    // A showing ran from `startMs` to `endMs` (milliseconds on one clock).
    void shown(unsigned long long startMs, unsigned long long endMs) {
        unsigned long long cost = endMs > startMs ? endMs - startMs : 0;
        lastStartMs_ = startMs;
        intervalMs_ = std::clamp(cost * kCostFactor, kFastestMs, kSlowestMs);
    }

private:
    unsigned long long lastStartMs_ = 0;
    unsigned long long intervalMs_ = kFastestMs;
};

} // namespace rr::ui
