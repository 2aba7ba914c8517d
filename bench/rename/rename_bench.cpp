// A whole rename run through the real window over 1,000 archives in 20 folders, beside bare
// starts of a trivial console program in the same run: the run's time per archive over one
// process start, and the longest the window's thread went without handling a message.

#include "app/rename_job.h"
#include "platform/process_start_win.h"
#include "support/host_path.h"
#include "support/numbered_tree.h"
#include "support/press_and_wait.h"
#include "support/stopwatch.h"
#include "tests/support/rar_writer.h"
#include "ui/main_window.h"
#include "ui/main_window_layout.h"

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using bench::Clock;
using bench::secondsSince;

constexpr int kFolders = 20;
constexpr int kArchivesPerFolder = 50;
constexpr int kArchives = kFolders * kArchivesPerFolder;
constexpr int kBareStarts = 200;
constexpr double kRatioGoal = 1.6;
constexpr double kStallGoalMs = 100;

// Each archive holds a readme and one .exe named after the archive's place in its folder.
std::string archiveBytes(int file) {
    rar_writer::Archive a;
    for (std::string name :
         {std::string("readme.txt"), "bin/tool" + std::to_string(file) + ".exe"}) {
        rar_writer::Item item;
        item.name = name;
        item.data = "small";
        a.items.push_back(item);
    }
    std::vector<std::uint8_t> bytes = rar_writer::write(a);
    return std::string(bytes.begin(), bytes.end());
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: rename_bench TRIVIAL_EXE\n");
        return 2;
    }
    std::string trivial = bench::hostPath(argv[1]);
    bench::NumberedTree tree{
        bench::temporaryPath("rr_bench_rename_" + std::to_string(GetCurrentProcessId())), kFolders,
        kArchivesPerFolder};
    if (!bench::makeNumberedTree(tree, [](int, int file) { return archiveBytes(file); })) {
        std::printf("cannot make the tree under %s\n", tree.root.c_str());
        return 1;
    }
    const std::string& root = tree.root;

    rr::app::RenameJob job;
    rr::ui::MainWindowHandlers handlers;
    handlers.onRenamePressed = [&job](rr::ui::Units& units, rr::ui::RunRequest request) {
        job.start(units, std::move(request));
    };
    HWND main = rr::ui::createMainWindow(GetModuleHandleA(nullptr), std::move(handlers));
    if (main == nullptr) {
        std::printf("cannot create the main window\n");
        return 1;
    }
    rr::ui::unitsOf(main).setText(rr::ui::UnitId::编辑框_路径, root);
    rr::ui::unitsOf(main).setText(rr::ui::UnitId::编辑框_后缀, "exe");

    auto bareStart = Clock::now();
    for (int i = 0; i < kBareStarts / 2; ++i) {
        rr::platform::runAndWait(trivial, "\"" + trivial + "\"", "");
    }
    double bare = secondsSince(bareStart);
    bench::RunFigures run = bench::pressAndWait(main);
    bareStart = Clock::now();
    for (int i = 0; i < kBareStarts / 2; ++i) {
        rr::platform::runAndWait(trivial, "\"" + trivial + "\"", "");
    }
    bare += secondsSince(bareStart);

    int renamed = 0;
    for (int d = 0; d < kFolders; ++d) {
        renamed += bench::countFiles(tree.folder(d), "tool*.rar");
    }
    DestroyWindow(main);

    double perArchiveMs = 1000 * run.seconds / kArchives;
    double perStartMs = 1000 * bare / kBareStarts;
    double ratio = perArchiveMs / perStartMs;
    std::printf("rename run: %d rows, %d archives renamed, %.1f s, %.1f ms per archive\n", run.rows,
                renamed, run.seconds, perArchiveMs);
    std::printf("bare start: %.1f ms\n", perStartMs);
    std::printf("RESULT|rename run per archive / bare process start|%.2f|<= %.1f|%s\n", ratio,
                kRatioGoal, ratio <= kRatioGoal && renamed == kArchives ? "pass" : "fail");
    std::printf("RESULT|longest window stall during a rename run (ms)|%.0f|< %.0f|%s\n",
                run.longestStallMs, kStallGoalMs,
                run.longestStallMs < kStallGoalMs ? "pass" : "fail");
    bench::removeTree(root);
    return renamed == kArchives ? 0 : 1;
}
