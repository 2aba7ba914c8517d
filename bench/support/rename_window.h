#pragma once
// The tool's main window with the rename run behind its button, made on this thread as the
// tool makes it, for benchmarks that time runs through the real window.

#include "app/rename_job.h"
#include "support/press_and_wait.h"

#include <windows.h>

#include <string>

namespace bench {

class RenameWindow {
public:
    // The suffix is filled in once; each run gives its folder.
    explicit RenameWindow(const std::string& suffix);
    ~RenameWindow();
    RenameWindow(const RenameWindow&) = delete;
    RenameWindow& operator=(const RenameWindow&) = delete;

    // False when the window could not be made.
    bool valid() const { return main_ != nullptr; }
    // One run over `root`, pressed and waited for as a user would.
    RunFigures runOver(const std::string& root);

private:
    // Outlives the window, which the destructor's body ends, as in the tool.
    rr::app::RenameJob job_;
    HWND main_ = nullptr;
};

} // namespace bench
