/*
 * A background thread sends WM_NULL to the window every few milliseconds and times each round-trip
 * as a Stall tagged with the current row. It keeps every stall plus the eight slowest. stop ends
 * the loop and answers sent messages on the calling thread until the prober finishes, because the
 * probed window may live there. all_ and worst_ are written only by the probe thread, so they are
 * read after stop.
 */
#include "support/window_prober.h"

#include "support/stopwatch.h"

#include <algorithm>
#include <iterator>

namespace bench {

namespace {
// One probe waits at most 30 seconds; stop waits for sent messages in 1 ms slices.
constexpr UINT kProbeTimeoutMs = 30000;
constexpr DWORD kProbeEveryMs = 5;
constexpr std::size_t kWorstKept = 8;
constexpr DWORD kAnswerWaitMs = 1;
} // namespace

WindowProber::WindowProber(HWND window, const std::atomic<int>& row) : window_(window), row_(row) {
    start();
}

WindowProber::WindowProber(HWND window) : window_(window), row_(noRow_) {
    start();
}

void WindowProber::start() {
    thread_ = std::thread([this] { probe(); });
}

void WindowProber::stop() {
    running_ = false;
    // If the window lives on this thread, only this loop answers the probe's SendMessageTimeoutA.
    // Without it, the join would wait out the 30-second timeout.
    while (!finished_) {
        // Answers a probe waiting on this thread's own window; returns at once otherwise.
        MSG message;
        PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
        MsgWaitForMultipleObjects(0, nullptr, FALSE, kAnswerWaitMs, QS_SENDMESSAGE);
    }
    if (thread_.joinable()) {
        thread_.join();
    }
}

// Returns the stalls of at least ms, in the order they were probed.
std::vector<Stall> WindowProber::atLeast(double ms) const {
    std::vector<Stall> slow;
    std::copy_if(all_.begin(), all_.end(), std::back_inserter(slow),
                 [ms](const Stall& s) { return s.ms >= ms; });
    return slow;
}

void WindowProber::probe() {
    while (running_) {
        int row = row_.load();
        auto sent = Clock::now();
        DWORD_PTR result = 0;
        SendMessageTimeoutA(window_, WM_NULL, 0, 0, SMTO_NORMAL, kProbeTimeoutMs, &result);
        double ms = msBetween(sent, Clock::now());
        // Tags the stall with the higher of the rows read before and after the send, so a stall
        // spanning a row change goes to the later row.
        Stall stall{ms, std::max(row, row_.load())};
        all_.push_back(stall);
        keep(stall);
        Sleep(kProbeEveryMs);
    }
    finished_ = true;
}

// Sorts by ms, slowest first, and drops the fastest once more than kWorstKept are held, so worst_
// stays the eight slowest.
void WindowProber::keep(Stall stall) {
    worst_.push_back(stall);
    std::sort(worst_.begin(), worst_.end(),
              [](const Stall& a, const Stall& b) { return a.ms > b.ms; });
    if (worst_.size() > kWorstKept) {
        worst_.pop_back();
    }
}

} // namespace bench
