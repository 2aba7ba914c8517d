#include "app/rename_job.h"

#include "archiver/archive_inspector.h"
#include "archiver/archiver_image.h"
#include "archiver/deployment.h"
#include "platform/cp936_text.h"
#include "platform/directory_lister_win.h"
#include "platform/file_operations_win.h"
#include "rename/collection.h"
#include "rename/rename_loop.h"

#include <algorithm>
#include <functional>
#include <thread>

namespace rr::app {

namespace {

// Archivers listing at once during a run: one per processor, at least two (most of a listing
// is a new process setting up and ending, which waits more than it computes) and at most four,
// beyond which they mostly wait on the disk and on one another's start.
constexpr unsigned kFewestListingsAtOnce = 2;
constexpr unsigned kMostListingsAtOnce = 4;

int listingsAtOnce() {
    return static_cast<int>(std::clamp(std::thread::hardware_concurrency(), kFewestListingsAtOnce,
                                       kMostListingsAtOnce));
}

// After collection, which empties the lower list, so the word stays in view for the run.
void tellArchiverMissing(ui::Units& units) {
    constexpr ui::UnitId kList = ui::UnitId::超级列表框2;
    int number = units.rowCount(kList) + 1;
    units.appendRows(kList, {ui::Row{cp936::decimal(number), archiver::kArchiverMissingText}});
}

// The files are collected and shown, and nothing else is done: not even an archive is listed.
void refuseForTheCodePage(ui::Units& units, unsigned ansiCodePage) {
    constexpr ui::UnitId kList = ui::UnitId::超级列表框2;
    const std::string why =
        std::string(kOtherCodePageStart) + cp936::decimal(ansiCodePage) + kOtherCodePageEnd;
    units.appendRows(kList, {ui::Row{cp936::decimal(units.rowCount(kList) + 1), why}});
    units.setText(ui::UnitId::标签3, rename::kFinished);
}

// Telling may fail as the run did; the window still hears of the end.
void tellRunCutShort(ui::Units& units) noexcept {
    try {
        units.setText(ui::UnitId::标签3, std::string(rename::kRunCutShortLabel));
        constexpr ui::UnitId kList = ui::UnitId::超级列表框2;
        units.appendRows(kList, {ui::Row{cp936::decimal(units.rowCount(kList) + 1),
                                         std::string(rename::kRunCutShort)}});
    } catch (...) {
    }
}

} // namespace

RenameJob::RenameJob(unsigned ansiCodePage)
    : ansiCodePage_(ansiCodePage), lister_(std::make_unique<platform::WindowsDirectoryLister>()) {}

RenameJob::~RenameJob() {
    if (worker_.joinable()) {
        worker_.join();
    }
}

void RenameJob::start(ui::Units& units, ui::RunRequest request) {
    // The previous run has called `finished` by now; only its thread's last steps remain.
    if (worker_.joinable()) {
        worker_.join();
    }
    std::function<void()> finished = request.finished;
    try {
        worker_ =
            std::thread([this, &units, request = std::move(request)] { run(units, request); });
    } catch (...) {
        // No thread to be had: the press ends here and the window takes the next one.
        finished();
    }
}

void RenameJob::run(ui::Units& units, const ui::RunRequest& request) {
    // No exception may leave the thread; the window must hear of the run's end whatever
    // happens, or it would never take another press. Memory running out on a huge tree is
    // the one realistic cause, and then nothing is half done: each file operation is whole.
    try {
        work(units, request);
    } catch (...) {
        tellRunCutShort(units);
    }
    request.finished();
}

void RenameJob::work(ui::Units& units, const ui::RunRequest& request) {
    const std::atomic<bool>* stop = request.stopRequested.get();
    if (ansiCodePage_ != kChineseCodePage) {
        rename::collectArchives(units, *lister_, stop, platform::fullPathOf);
        refuseForTheCodePage(units, ansiCodePage_);
        units.flush();
        return;
    }
    // Written out once, before the first inspection, and held; a run after one that could not
    // write it tries again in a new work directory.
    if (!deployment_ || !deployment_->usable()) {
        deployment_.reset();
        deployment_ = std::make_unique<archiver::Deployment>(archiver::archiverImage());
    }
    // Closing the window ends a running archiver too, not only the loop after it. Without an
    // archiver of its own the inspector starts nothing.
    archiver::ArchiveInspector inspector(
        deployment_->usable() ? deployment_->archiverPath() : std::string(),
        deployment_->workDirectory(), {archiver::kCommandTimeLimitMs, stop});
    rename::collectArchives(units, *lister_, stop, platform::fullPathOf);
    if (!deployment_->usable()) {
        tellArchiverMissing(units);
    }
    platform::WindowsFileOperations files;
    rename::renameArchives(units, inspector, files, request.suffixTest, stop, listingsAtOnce());
    // What the run said last is on the screen, or its failure is thrown here, before the run
    // counts as ended.
    units.flush();
}

} // namespace rr::app
