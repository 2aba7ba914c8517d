#include "support/rename_window.h"

#include "ui/main_window.h"
#include "ui/main_window_layout.h"

#include <utility>

namespace bench {

RenameWindow::RenameWindow(const std::string& suffix) {
    rr::ui::MainWindowHandlers handlers;
    handlers.onRenamePressed = [this](rr::ui::Units& units, rr::ui::RunRequest request) {
        job_.start(units, std::move(request));
    };
    main_ = rr::ui::createMainWindow(GetModuleHandleA(nullptr), std::move(handlers));
    if (main_ != nullptr) {
        rr::ui::unitsOf(main_).setText(rr::ui::UnitId::编辑框_后缀, suffix);
    }
}

RenameWindow::~RenameWindow() {
    if (main_ != nullptr) {
        DestroyWindow(main_);
    }
}

RunFigures RenameWindow::runOver(const std::string& root) {
    rr::ui::unitsOf(main_).setText(rr::ui::UnitId::编辑框_路径, root);
    return pressAndWait(main_);
}

} // namespace bench
