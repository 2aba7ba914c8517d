#pragma once
// The tool's main window with the rename run behind its button, made as the tool makes it:
// the program, the benchmarks and the end-to-end tests all make it here.

#include "app/rename_job.h"
#include "app/settings_keeper.h"

#include <windows.h>

namespace rr::app {

// Makes the main window on this thread, the run `job` behind its rename button and the about
// window behind its usage button. With `settings`, the boxes are filled from the settings
// file when the window is made and saved at each press and when it goes. `job` and `settings`
// must outlive the window. Null when the window could not be made.
HWND createRenameWindow(HINSTANCE instance, RenameJob& job, SettingsKeeper* settings = nullptr);

} // namespace rr::app
