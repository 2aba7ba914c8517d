// Collection of 100,000 files in 1,000 folders through the real window, beside a bare
// FindFirstFileA/FindNextFileA walk of the same tree, in the same run. Also measures how long
// the window's thread went without handling a message while the run worked.

#include "app/units_run_view.h"
#include "platform/directory_lister_win.h"
#include "rename/collection.h"
#include "support/numbered_tree.h"
#include "support/press_and_wait.h"
#include "support/stopwatch.h"
#include "ui/main_window.h"
#include "ui/main_window_layout.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <string>
#include <thread>

namespace {

using bench::Clock;
using bench::secondsSince;

constexpr int kFolders = 1000;
constexpr int kFilesPerFolder = 100;
constexpr double kRatioGoal = 1.2;
constexpr double kStallGoalMs = 50;

// Made once and kept between runs: 100,000 files take a while to write.
std::string makeTree() {
    bench::NumberedTree tree{bench::temporaryPath("rr_bench_collect"), kFolders, kFilesPerFolder};
    std::string marker = tree.root + "\\done.marker";
    if (GetFileAttributesA(marker.c_str()) != INVALID_FILE_ATTRIBUTES) {
        return tree.root;
    }
    std::printf("making %d files in %d folders...\n", tree.files(), kFolders);
    if (bench::makeNumberedTree(tree, [](int, int) { return std::string(); })) {
        bench::writeWholeFile(marker, "");
    }
    return tree.root;
}

std::size_t bareWalk(const std::string& root) {
    std::size_t files = 0;
    std::deque<std::string> queue{root};
    while (!queue.empty()) {
        std::string dir = queue.front();
        queue.pop_front();
        WIN32_FIND_DATAA data;
        HANDLE find = FindFirstFileA((dir + "\\*.*").c_str(), &data);
        if (find == INVALID_HANDLE_VALUE) {
            continue;
        }
        do {
            std::string name = data.cFileName;
            if (name == "." || name == "..") {
                continue;
            }
            std::string full = dir + "\\" + name;
            if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                queue.push_back(full);
            } else {
                ++files;
            }
        } while (FindNextFileA(find, &data));
        FindClose(find);
    }
    return files;
}

} // namespace

int main() {
    std::string root = makeTree();

    // Collection alone, on a thread of its own as in a real run: the tree's files are named
    // .rar but are no archives, and listing 100,000 of them is the rename benchmark's business.
    rr::platform::WindowsDirectoryLister lister;
    std::thread collector;
    rr::ui::MainWindowHandlers handlers;
    handlers.onRenamePressed = [&](rr::ui::Units& units, rr::ui::RunRequest request) {
        if (collector.joinable()) {
            collector.join();
        }
        collector = std::thread([&units, &lister, request = std::move(request)] {
            rr::app::UnitsRunView unitsView(units);
            rr::rename::collectArchives(unitsView, lister, request.stopRequested.get());
            request.finished();
        });
    };
    HWND main = rr::ui::createMainWindow(GetModuleHandleA(nullptr), std::move(handlers));
    if (main == nullptr) {
        std::printf("cannot create the main window\n");
        return 1;
    }
    rr::ui::unitsOf(main).setText(rr::ui::UnitId::编辑框_路径, root);

    // Rounds alternate the two, and the best of each counts, so a busy moment of the machine
    // favours neither side; with three, one side's best often fell in a quiet moment the other
    // never had.
    constexpr int kRounds = 7;
    std::size_t bareFiles = 0;
    double bareSeconds = 1e9;
    bench::RunFigures best;
    best.seconds = 1e9;
    double longestStallMs = 0;
    double idleStallMs = 0;
    for (int round = 0; round < kRounds; ++round) {
        auto bareStart = Clock::now();
        bareFiles = bareWalk(root);
        bareSeconds = std::min(bareSeconds, secondsSince(bareStart));
        bench::RunFigures run = bench::pressAndWait(main);
        std::printf("round %d: bare %.3f s, run %.3f s, longest stall %.1f ms\n", round + 1,
                    secondsSince(bareStart) - run.seconds, run.seconds, run.longestStallMs);
        longestStallMs = std::max(longestStallMs, run.longestStallMs);
        idleStallMs = std::max(idleStallMs, run.idleStallMs);
        if (run.seconds < best.seconds) {
            best = run;
        }
    }
    if (collector.joinable()) {
        collector.join();
    }
    DestroyWindow(main);

    double ratio = best.seconds / bareSeconds;
    std::printf("files: bare walk %zu, window rows %d\n", bareFiles, best.rows);
    std::printf("bare FindFirstFileA walk (best of %d): %.3f s\n", kRounds, bareSeconds);
    std::printf("press to button enabled (best of %d):  %.3f s\n", kRounds, best.seconds);
    std::printf("ratio: %.2f (goal <= %.1f)\n", ratio, kRatioGoal);
    std::printf("longest stall of the window thread over all runs: %.1f ms (goal < %.0f), of an "
                "idle window's meanwhile %.1f ms\n",
                longestStallMs, kStallGoalMs, idleStallMs);
    // Lines bench/all gathers into its table: figure, measured, goal, pass or fail.
    std::printf("RESULT|collect: run / bare walk, 100,000 files|%.2f|<= %.1f|%s\n", ratio,
                kRatioGoal, ratio <= kRatioGoal ? "pass" : "fail");
    std::printf("RESULT|collect: longest window stall (ms)|%.1f (idle window %.1f)|< %.0f|%s\n",
                longestStallMs, idleStallMs, kStallGoalMs,
                longestStallMs < kStallGoalMs ? "pass" : "fail");
    return 0;
}
