#pragma once
// A rename run on its own thread: collection, then the renaming loop. The window stays free to
// repaint and move while the run works through the unit operations.

#include "archiver/deployment.h"
#include "rename/directory_scan.h"
#include "ui/run_request.h"
#include "ui/units.h"

#include <windows.h>

#include <memory>
#include <thread>

namespace rr::app {

// The code page every name is checked in; the ANSI functions take names in the system's.
constexpr unsigned kChineseCodePage = 936;

// The run's one row on a system whose ANSI code page is another, its number between the two
// parts. Another code page may read the second byte of a two-byte character as "\": a name
// checked as one file would be handed to Windows as another.
constexpr char kOtherCodePageStart[] = "系统的 ANSI 代码页是 ";
constexpr char kOtherCodePageEnd[] =
    "，不是 936（简体中文）：文件名无法正确处理，本次没有改名或删除任何文件。";

class RenameJob {
public:
    // `ansiCodePage`: the system's, unless a test gives another.
    explicit RenameJob(unsigned ansiCodePage = GetACP());
    ~RenameJob();
    RenameJob(const RenameJob&) = delete;
    RenameJob& operator=(const RenameJob&) = delete;

    // Starts the run. The window starts no second run before the first has finished.
    void start(ui::Units& units, ui::RunRequest request);

private:
    void run(ui::Units& units, const ui::RunRequest& request);
    void work(ui::Units& units, const ui::RunRequest& request);

    const unsigned ansiCodePage_;
    std::unique_ptr<rename::DirectoryLister> lister_;
    // The archiver this process runs and the directory of its output files, held from the
    // first run on and removed when the tool ends.
    std::unique_ptr<archiver::Deployment> deployment_;
    std::thread worker_;
};

} // namespace rr::app
