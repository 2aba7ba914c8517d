// Rename runs through the real window over 2,000 archives in all, in rounds of 200 (4 folders
// of 50), each round beside List archive over an archive of their kind and bare starts of a
// trivial console program: the runs' time per archive over one listing (what the loop adds to
// the listing it needs) and over one process start, and the longest the window's thread went
// without handling a message, beside an idle window's meanwhile. Rounds interleave the three,
// so a slow spell of the shared machine weighs on all alike; each round's ratios show the noise.

#include "app/rename_job.h"
#include "archiver/archive_inspector.h"
#include "archiver/archiver_image.h"
#include "archiver/deployment.h"
#include "platform/process_start_win.h"
#include "platform/work_directory_win.h"
#include "support/host_path.h"
#include "support/numbered_tree.h"
#include "support/press_and_wait.h"
#include "support/stopwatch.h"
#include "tests/support/rar_writer.h"
#include "ui/main_window.h"
#include "ui/main_window_layout.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using bench::Clock;
using bench::secondsSince;

constexpr int kRounds = 10;
constexpr int kFolders = 4;
constexpr int kArchivesPerFolder = 50;
constexpr int kArchivesPerRound = kFolders * kArchivesPerFolder;
constexpr int kListingsPerRound = 40;
constexpr int kStartsPerRound = 40;
constexpr double kListingRatioGoal = 1.15;
constexpr double kStartRatioGoal = 1.1;
constexpr double kStallGoalMs = 50;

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

struct Totals {
    double runSeconds = 0;
    double listingSeconds = 0;
    double startSeconds = 0;
    double longestStallMs = 0;
    double idleStallMs = 0;
    int renamed = 0;
    int listedRight = 0;
};

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: rename_bench TRIVIAL_EXE\n");
        return 2;
    }
    std::string trivial = bench::hostPath(argv[1]);
    std::string base =
        bench::temporaryPath("rr_bench_rename_" + std::to_string(GetCurrentProcessId()));
    std::vector<bench::NumberedTree> trees;
    for (int round = 0; round < kRounds; ++round) {
        trees.push_back({base + "_" + std::to_string(round), kFolders, kArchivesPerFolder});
        if (!bench::makeNumberedTree(trees.back(),
                                     [](int, int file) { return archiveBytes(file); })) {
            std::printf("cannot make the tree under %s\n", trees.back().root.c_str());
            return 1;
        }
    }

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
    rr::ui::unitsOf(main).setText(rr::ui::UnitId::编辑框_后缀, "exe");

    // Listed by an inspector of the bench's own, the archiver deployed as the run deploys it,
    // from a folder outside the trees.
    rr::archiver::Deployment deployment =
        rr::archiver::deployArchiver(rr::archiver::archiverImage());
    rr::platform::WorkDirectory work(deployment.temporaryDirectory);
    rr::archiver::ArchiveInspector inspector(deployment.archiverPath(), work.path());
    std::string listed = base + "_listed.rar";
    bench::writeWholeFile(listed, archiveBytes(0));

    Totals totals;
    for (int round = 0; round < kRounds; ++round) {
        auto start = Clock::now();
        for (int i = 0; i < kListingsPerRound; ++i) {
            totals.listedRight += inspector.list(listed).result == 2 ? 1 : 0;
        }
        double listing = secondsSince(start);
        start = Clock::now();
        for (int i = 0; i < kStartsPerRound; ++i) {
            rr::platform::runAndWait(trivial, "\"" + trivial + "\"", "");
        }
        double starts = secondsSince(start);
        rr::ui::unitsOf(main).setText(rr::ui::UnitId::编辑框_路径, trees[round].root);
        bench::RunFigures run = bench::pressAndWait(main);
        for (int d = 0; d < kFolders; ++d) {
            totals.renamed += bench::countFiles(trees[round].folder(d), "tool*.rar");
        }
        double perArchiveMs = 1000 * run.seconds / kArchivesPerRound;
        double perListingMs = 1000 * listing / kListingsPerRound;
        double perStartMs = 1000 * starts / kStartsPerRound;
        std::printf("round %d: run %.1f ms per archive, List archive %.1f ms, bare start %.1f ms; "
                    "run / List %.2f, run / start %.2f; longest stall %.0f ms (idle window "
                    "%.0f ms)\n",
                    round + 1, perArchiveMs, perListingMs, perStartMs, perArchiveMs / perListingMs,
                    perArchiveMs / perStartMs, run.longestStallMs, run.idleStallMs);
        totals.runSeconds += run.seconds;
        totals.listingSeconds += listing;
        totals.startSeconds += starts;
        totals.longestStallMs = std::max(totals.longestStallMs, run.longestStallMs);
        totals.idleStallMs = std::max(totals.idleStallMs, run.idleStallMs);
    }
    DestroyWindow(main);
    DeleteFileA(listed.c_str());
    for (const bench::NumberedTree& tree : trees) {
        bench::removeTree(tree.root);
    }

    const int archives = kRounds * kArchivesPerRound;
    double perArchiveMs = 1000 * totals.runSeconds / archives;
    double perListingMs = 1000 * totals.listingSeconds / (kRounds * kListingsPerRound);
    double perStartMs = 1000 * totals.startSeconds / (kRounds * kStartsPerRound);
    double overListing = perArchiveMs / perListingMs;
    double overStart = perArchiveMs / perStartMs;
    bool right = totals.renamed == archives && totals.listedRight == kRounds * kListingsPerRound;
    std::printf("rename runs: %d archives, %d renamed, %.1f ms per archive\n", archives,
                totals.renamed, perArchiveMs);
    std::printf("List archive: %.1f ms (%d listed right); bare start: %.1f ms\n", perListingMs,
                totals.listedRight, perStartMs);
    std::printf("RESULT|rename run per archive / List archive per archive|%.2f|<= %.2f|%s\n",
                overListing, kListingRatioGoal,
                overListing <= kListingRatioGoal && right ? "pass" : "fail");
    std::printf("RESULT|rename run per archive / bare process start|%.2f|<= %.1f|%s\n", overStart,
                kStartRatioGoal, overStart <= kStartRatioGoal && right ? "pass" : "fail");
    std::printf("RESULT|longest window stall during a rename run (ms)|%.0f (idle window %.0f)|< "
                "%.0f|%s\n",
                totals.longestStallMs, totals.idleStallMs, kStallGoalMs,
                totals.longestStallMs < kStallGoalMs ? "pass" : "fail");
    return right ? 0 : 1;
}
