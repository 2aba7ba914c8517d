#pragma once
// The real rarrename.exe started as its own process and driven from outside, as a user
// would: its units' texts set, 按钮2 pressed, the lower list read, the window closed.

#include "platform/unique_handle_win.h"
#include "ui/units.h"

#include <windows.h>

#include <string>
#include <vector>

namespace rr::test {

class RunningTool {
public:
    // Starts `exe` and waits until its window shows; main() stays null when it does not.
    explicit RunningTool(const std::string& exe);
    // Ends the tool by force if it is still running.
    ~RunningTool();
    RunningTool(const RunningTool&) = delete;
    RunningTool& operator=(const RunningTool&) = delete;

    HWND main() const { return main_; }
    HWND unit(ui::UnitId id) const;
    void setText(ui::UnitId id, const std::string& text) const;

    // Presses 按钮2 and waits until the run has wholly ended: the closing message shown, the
    // run's threads gone, and what those threads posted to the window handled.
    bool pressRenameAndWait() const;

    std::vector<std::string> lowerColumn(int column) const;

    // Gives the exit code, or -1 when the tool did not end in time.
    long closeAndWait() const;

private:
    bool postedMessagesHandled() const;

    platform::UniqueHandle process_;
    DWORD id_ = 0;
    HWND main_ = nullptr;
};

} // namespace rr::test
