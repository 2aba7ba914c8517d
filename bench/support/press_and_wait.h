#pragma once
// One press of the rename button of a main window that lives on this thread, with the
// messages pumped here until the run it started has finished.

#include <windows.h>

namespace bench {

struct RunFigures {
    double seconds = 0;        // from the press until the run had finished
    double longestStallMs = 0; // the longest the window's thread went without answering
    int rows = 0;              // rows of 超级列表框1 afterwards
};

RunFigures pressAndWait(HWND main);

} // namespace bench
