#include "app/rename_window.h"

#include "ui/about_window.h"
#include "ui/main_window.h"

#include <utility>

namespace rr::app {

HWND createRenameWindow(HINSTANCE instance, RenameJob& job, SettingsKeeper* settings) {
    ui::MainWindowHandlers handlers;
    if (settings != nullptr) {
        handlers.onCreated = [settings](ui::Units& units) { settings->load(units); };
        handlers.onDestroying = [settings](ui::Units& units) { settings->save(units); };
    }
    handlers.onRenamePressed = [&job, settings](ui::Units& units, ui::RunRequest request) {
        // Saved at each press too, so what the user typed outlives a run that is cut off.
        if (settings != nullptr && !settings->save(units)) {
            // The run empties the lower list first, so the failure is told once it has ended.
            request.finished = [settings, &units, finished = std::move(request.finished)] {
                settings->tellSaveFailureOnce(units);
                finished();
            };
        }
        job.start(units, std::move(request));
    };
    handlers.onUsagePressed = [instance](HWND) { ui::openAboutWindow(instance); };
    return ui::createMainWindow(instance, std::move(handlers));
}

} // namespace rr::app
