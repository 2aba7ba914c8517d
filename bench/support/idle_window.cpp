/*
 * Runs a message-only window on its own thread, which creates it, pumps its messages and destroys
 * it after WM_QUIT ends the loop.
 */
#include "support/idle_window.h"

namespace bench {

IdleWindow::IdleWindow() {
    thread_ = std::thread([this] {
        HWND window = CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                      GetModuleHandleA(nullptr), nullptr);
        threadId_ = GetCurrentThreadId();
        window_ = window;
        MSG message;
        while (GetMessageA(&message, nullptr, 0, 0) > 0) {
            DispatchMessageA(&message);
        }
        DestroyWindow(window);
    });
    // threadId_ is stored before window_, so once the handle is seen, the destructor has a thread
    // to post WM_QUIT to.
    while (window_.load() == nullptr) {
        Sleep(1);
    }
}

IdleWindow::~IdleWindow() {
    PostThreadMessageA(threadId_, WM_QUIT, 0, 0);
    thread_.join();
}

} // namespace bench
