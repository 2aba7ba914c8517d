#pragma once
// A window on a thread of its own that does nothing but answer messages. Probed beside a
// window under test, its stalls are what the machine and Wine's server cost a probe, apart
// from anything the tested window's thread does.

#include <windows.h>

#include <atomic>
#include <thread>

namespace bench {

class IdleWindow {
public:
    IdleWindow();
    ~IdleWindow();
    IdleWindow(const IdleWindow&) = delete;
    IdleWindow& operator=(const IdleWindow&) = delete;

    HWND handle() const { return window_; }

private:
    std::atomic<HWND> window_{nullptr};
    std::atomic<DWORD> threadId_{0};
    std::thread thread_;
};

} // namespace bench
