#include "support/press_and_wait.h"

#include "support/stopwatch.h"
#include "support/window_prober.h"
#include "ui/main_window.h"
#include "ui/main_window_layout.h"

namespace bench {

RunFigures pressAndWait(HWND main) {
    WindowProber prober(main);
    RunFigures figures;
    auto start = Clock::now();
    PostMessageA(GetDlgItem(main, rr::ui::controlId(rr::ui::UnitId::按钮2)), BM_CLICK, 0, 0);
    bool started = false;
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
        // The press starts the run as it is handled; the run's end reaches the window as a
        // message, so the check after each one sees both.
        started = started || rr::ui::runInProgress(main);
        if (started && !rr::ui::runInProgress(main)) {
            break;
        }
    }
    figures.seconds = secondsSince(start);
    prober.stop();
    figures.longestStallMs = prober.longestMs();
    figures.rows = rr::ui::unitsOf(main).rowCount(rr::ui::UnitId::超级列表框1);
    return figures;
}

} // namespace bench
