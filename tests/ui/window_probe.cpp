// Looks at a window of the running program from outside, as the screenshots need it: waits for
// a visible top-level window of a class and for its thread to be idle, optionally presses one of
// its buttons, and prints the window's outer rectangle as "left top width height".
//
//     window_probe CLASS [BUTTON-ID]
//
// Exits 0 when the window was found (and the button pressed), 1 otherwise.

#include <windows.h>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr DWORD kPatienceMs = 30000;
constexpr DWORD kPollMs = 100;

HWND waitForWindow(const char* className) {
    for (DWORD waited = 0; waited < kPatienceMs; waited += kPollMs) {
        HWND window = FindWindowA(className, nullptr);
        if (window != nullptr && IsWindowVisible(window)) {
            // Answered only once the window's thread has gone back to its message loop, by
            // which time the window has painted itself.
            DWORD_PTR ignored = 0;
            if (SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_NORMAL, kPatienceMs, &ignored)) {
                return window;
            }
        }
        Sleep(kPollMs);
    }
    return nullptr;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: window_probe CLASS [BUTTON-ID]\n");
        return 1;
    }
    // Rectangles in the screen's own pixels, whatever the display scale.
    SetProcessDPIAware();
    HWND window = waitForWindow(argv[1]);
    if (window == nullptr) {
        std::fprintf(stderr, "no visible window of class %s\n", argv[1]);
        return 1;
    }
    RECT outer;
    GetWindowRect(window, &outer);
    std::printf("%ld %ld %ld %ld\n", outer.left, outer.top, outer.right - outer.left,
                outer.bottom - outer.top);
    if (argc < 3) {
        return 0;
    }
    HWND button = GetDlgItem(window, std::atoi(argv[2]));
    if (button == nullptr) {
        std::fprintf(stderr, "no unit %s in the window\n", argv[2]);
        return 1;
    }
    SendMessageA(button, BM_CLICK, 0, 0);
    return 0;
}
