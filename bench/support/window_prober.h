#pragma once
// How long a window's thread goes without handling a message: a thread of the prober's own
// sends the window WM_NULL every few milliseconds and times each answer. The window may
// belong to this process or to another.

#include <windows.h>

#include <atomic>
#include <thread>
#include <vector>

namespace bench {

struct Stall {
    double ms = 0;
    int row = 0; // the row in progress when the probe was sent
};

class WindowProber {
public:
    // `row` is read as each probe is sent, to tell where in a run a stall came.
    WindowProber(HWND window, const std::atomic<int>& row);
    explicit WindowProber(HWND window);
    ~WindowProber() { stop(); }
    WindowProber(const WindowProber&) = delete;
    WindowProber& operator=(const WindowProber&) = delete;

    // Ends the probing. A thread that owns the probed window goes on answering the last
    // probe meanwhile, so it may call this without waiting out the probe's timeout.
    void stop();

    // The slowest probes, slowest first.
    const std::vector<Stall>& worst() const { return worst_; }
    double longestMs() const { return worst_.empty() ? 0 : worst_.front().ms; }
    // Every probe that took `ms` or more, in the order sent.
    std::vector<Stall> atLeast(double ms) const;
    int probes() const { return static_cast<int>(all_.size()); }

private:
    void start();
    void probe();
    void keep(Stall stall);

    HWND window_;
    const std::atomic<int>& row_;
    std::atomic<int> noRow_{0};
    std::atomic<bool> running_{true};
    std::atomic<bool> finished_{false};
    std::vector<Stall> worst_;
    std::vector<Stall> all_;
    std::thread thread_;
};

} // namespace bench
