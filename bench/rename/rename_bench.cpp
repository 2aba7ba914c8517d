// Rename runs through the real window over 2,000 archives in all, in rounds of 200 (4 folders
// of 50), each round beside List archive over an archive of their kind and bare starts of a
// trivial console program: the runs' time per archive over one listing (what the loop adds to
// the listing it needs) and over one process start, and the longest the window's thread went
// without handling a message, beside an idle window's meanwhile. Rounds interleave the three,
// so a slow spell of the shared machine weighs on all alike; each round's ratios show the noise.

#include "support/bare_starts.h"
#include "support/bench_inspector.h"
#include "support/host_path.h"
#include "support/numbered_tree.h"
#include "support/rename_window.h"
#include "support/stopwatch.h"
#include "support/tool_archive.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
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
// One archiver run lists many archives, so a run pays for reading their headers, not for
// starting a process per archive.
constexpr double kStartRatioGoal = 0.2;
constexpr double kStallGoalMs = 50;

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
                                     [](int, int file) { return bench::toolArchive(file); })) {
            std::printf("cannot make the tree under %s\n", trees.back().root.c_str());
            return 1;
        }
    }

    auto window = std::make_unique<bench::RenameWindow>("exe");
    if (!window->valid()) {
        std::printf("cannot create the main window\n");
        return 1;
    }
    bench::BenchInspector inspector;
    std::string listed = base + "_listed.rar";
    bench::writeWholeFile(listed, bench::toolArchive(0));

    // Half of a round's listings and starts come before its run and half after, so a slow
    // spell of the machine during the run weighs on its baselines too.
    auto baselines = [&](int listings, int starts, Totals& totals) {
        auto start = Clock::now();
        for (int i = 0; i < listings; ++i) {
            totals.listedRight += inspector.list(listed).result() == 2 ? 1 : 0;
        }
        double listing = secondsSince(start);
        return std::pair<double, double>(listing, bench::bareStarts(trivial, starts));
    };
    Totals totals;
    for (int round = 0; round < kRounds; ++round) {
        auto [listing, starts] = baselines(kListingsPerRound / 2, kStartsPerRound / 2, totals);
        bench::RunFigures run = window->runOver(trees[round].root);
        auto [listingAfter, startsAfter] =
            baselines(kListingsPerRound / 2, kStartsPerRound / 2, totals);
        listing += listingAfter;
        starts += startsAfter;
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
    window.reset();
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
