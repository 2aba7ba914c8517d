/*
 * Builds the tool's main window on the calling thread and keeps a job member alive alongside it.
 * The suffix is set once; each run fills the path box and presses the button through pressAndWait.
 */
#include "support/rename_window.h"

#include "app/rename_window.h"
#include "ui/main_window.h"
#include "ui/main_window_layout.h"

#include <utility>

namespace bench {

RenameWindow::RenameWindow(const std::string& suffix) {
    main_ = rr::app::createRenameWindow(GetModuleHandleA(nullptr), job_);
    // When the window could not be made, the suffix is not set and valid() reports false.
    if (main_ != nullptr) {
        rr::ui::unitsOf(main_).setText(rr::ui::UnitId::编辑框_后缀, suffix);
    }
}

RenameWindow::~RenameWindow() {
    if (main_ != nullptr) {
        DestroyWindow(main_);
    }
}

// Requires a valid main_. The path is set before the press so that the run started by the press
// reads it.
RunFigures RenameWindow::runOver(const std::string& root) {
    rr::ui::unitsOf(main_).setText(rr::ui::UnitId::编辑框_路径, root);
    return pressAndWait(main_);
}

} // namespace bench
