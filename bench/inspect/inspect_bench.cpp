// List archive over many small archives beside as many bare starts of a trivial console
// program, in the same run: the per-archive ratio says what the listing costs beyond the one
// process start it cannot avoid, one archive to a run and 64 to a run. With the bridge tests'
// stand-in archiver (which can hang at will, as nothing makes myrar hang) it also times runs
// of 64 archives, one of which hangs, beside runs of the same archives without it: what the
// hanging archive costs the others beyond its own budget, in bare starts.

#include "archiver/archive_inspector.h"
#include "archiver/deployment.h"
#include "platform/file_io_win.h"
#include "support/bare_starts.h"
#include "support/host_path.h"
#include "support/stopwatch.h"
#include "tests/support/rar_writer.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kArchives = 300;
constexpr double kGoal = 1.5;
// myrar.exe started with no arguments (it prints its usage and ends) against the trivial
// program, one after the other: what myrar's own start costs beyond any program's.
constexpr int kStartPairs = 200;
constexpr double kStartGoal = 1.05;
// Archives to a run, as the rename run lists them ahead.
constexpr std::size_t kPerRun = 64;
constexpr double kRunsGoal = 0.2;
// A hanging archive's budget here, and the runs timed with and without it.
constexpr std::uint32_t kHangBudgetMs = 500;
constexpr int kHangRounds = 5;
constexpr std::size_t kHangAt = 20;
// Beyond the hanging archive's budget, the others pay for the new run after it and the ended
// one's cleaning up: a few starts, never one per archive.
constexpr double kHangGoal = 5;

using bench::Clock;
using bench::hostPath;
using bench::secondsSince;

// Runs of kPerRun archives through the stand-in archiver, alternately with one hanging archive
// at kHangAt and without it, beside bare starts.
void hangingArchive(const std::string& fake, const std::string& trivial,
                    const std::string& workDirectory, const std::vector<std::string>& paths) {
    rr::archiver::ArchiveInspector inspector(fake, workDirectory, {kHangBudgetMs, nullptr});
    std::vector<std::string> clean(paths.begin(), paths.begin() + kPerRun);
    std::vector<std::string> hanging = clean;
    hanging[kHangAt] = workDirectory + "fake-hang.rar";
    rr::platform::writeFile(hanging[kHangAt], "Rar!");
    double withHang = 0, without = 0, bare = 0;
    int right = 0;
    for (int round = 0; round < kHangRounds; ++round) {
        auto start = Clock::now();
        const std::vector<rr::archiver::Listing> listings = inspector.listEach(hanging);
        withHang += secondsSince(start);
        for (std::size_t i = 0; i < listings.size(); ++i) {
            right += (i == kHangAt ? !listings[i].read() : listings[i].read()) ? 1 : 0;
        }
        start = Clock::now();
        inspector.listEach(clean);
        without += secondsSince(start);
        bare += bench::bareStarts(trivial);
    }
    rr::platform::removeFile(hanging[kHangAt]);
    const double budgets = 1.0 * kHangBudgetMs / 1000 * kHangRounds;
    const double extraStarts = (withHang - without - budgets) / bare;
    std::printf("runs of %zu with a hanging archive: %.0f ms, without: %.0f ms, budget %u ms, "
                "bare start %.1f ms; %d of %zu listings as expected\n",
                kPerRun, 1000 * withHang / kHangRounds, 1000 * without / kHangRounds, kHangBudgetMs,
                1000 * bare / kHangRounds, right, kPerRun * kHangRounds);
    std::printf("RESULT|a hanging archive in a run of %zu: cost beyond its budget, in bare "
                "starts|%.1f|<= %.0f|%s\n",
                kPerRun, extraStarts, kHangGoal,
                extraStarts <= kHangGoal && right == static_cast<int>(kPerRun) * kHangRounds
                    ? "pass"
                    : "fail");
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: inspect_bench MYRAR_EXE TRIVIAL_EXE\n");
        return 2;
    }
    std::string image = rr::platform::readFile(hostPath(argv[1]));
    std::string trivial = hostPath(argv[2]);
    rr::archiver::Deployment deployment(image);
    std::string dir = deployment.workDirectory() + "archives\\";
    CreateDirectoryA(dir.c_str(), nullptr);

    std::vector<std::string> paths;
    for (int i = 0; i < kArchives; ++i) {
        rar_writer::Archive a;
        for (const char* name : {"readme.txt", "data/setup.exe", "more.dat"}) {
            rar_writer::Item item;
            item.name = name;
            item.data = "small";
            a.items.push_back(item);
        }
        paths.push_back(dir + "a" + std::to_string(i) + ".rar");
        rar_writer::saveFile(paths.back(), rar_writer::write(a));
    }

    rr::archiver::ArchiveInspector inspector(deployment.archiverPath(), deployment.workDirectory());
    // Alternating rounds, so a slow spell of the machine weighs on both sides alike.
    double listing = 0, bare = 0, runs = 0;
    int listed = 0, listedInRuns = 0;
    for (int round = 0; round < 2; ++round) {
        auto start = Clock::now();
        for (int i = round; i < kArchives; i += 2) {
            listed += inspector.list(paths[i]).result() == 3 ? 1 : 0;
        }
        listing += secondsSince(start);
        bare += bench::bareStarts(trivial, kArchives / 2);
        start = Clock::now();
        for (std::size_t from = round * kArchives / 2; from < (round + 1) * kArchives / 2u;
             from += kPerRun) {
            const std::size_t to =
                std::min<std::size_t>(from + kPerRun, (round + 1) * kArchives / 2);
            for (const auto& l : inspector.listEach({paths.begin() + from, paths.begin() + to})) {
                listedInRuns += l.result() == 3 ? 1 : 0;
            }
        }
        runs += secondsSince(start);
    }
    // Two halves, each a ratio of its own: how far they differ is the noise of the figure.
    double myrarStarts[2] = {0, 0}, trivialStarts[2] = {0, 0};
    const std::string archiver = deployment.archiverPath();
    for (int pair = 0; pair < kStartPairs; ++pair) {
        int half = pair < kStartPairs / 2 ? 0 : 1;
        myrarStarts[half] += bench::bareStarts(archiver);
        trivialStarts[half] += bench::bareStarts(trivial);
    }
    for (const auto& p : paths) {
        DeleteFileA(p.c_str());
    }
    RemoveDirectoryA(dir.substr(0, dir.size() - 1).c_str());

    double ratio = listing / bare;
    std::printf("List archive: %d archives (%d listed right) in %.2f s, %.1f ms each\n", kArchives,
                listed, listing, 1000 * listing / kArchives);
    std::printf("bare start:   %d starts in %.2f s, %.1f ms each\n", kArchives, bare,
                1000 * bare / kArchives);
    std::printf("RESULT|List archive per archive / bare process start|%.2f|<= %.1f|%s\n", ratio,
                kGoal, ratio <= kGoal && listed == kArchives ? "pass" : "fail");
    const double runsRatio = runs / bare;
    std::printf("List archive in runs of %zu: %d listed right, %.2f ms each\n", kPerRun,
                listedInRuns, 1000 * runs / kArchives);
    std::printf("RESULT|List archive in runs of %zu per archive / bare process start|%.2f|<= "
                "%.1f|%s\n",
                kPerRun, runsRatio, kRunsGoal,
                runsRatio <= kRunsGoal && listedInRuns == kArchives ? "pass" : "fail");
    if (argc > 3) {
        hangingArchive(hostPath(argv[3]), trivial, deployment.workDirectory(), paths);
    }
    double startRatio = (myrarStarts[0] + myrarStarts[1]) / (trivialStarts[0] + trivialStarts[1]);
    std::printf("myrar.exe start: %.1f ms, trivial start %.1f ms (halves: %.2f, %.2f)\n",
                1000 * (myrarStarts[0] + myrarStarts[1]) / kStartPairs,
                1000 * (trivialStarts[0] + trivialStarts[1]) / kStartPairs,
                myrarStarts[0] / trivialStarts[0], myrarStarts[1] / trivialStarts[1]);
    std::printf("RESULT|myrar.exe start / trivial console exe start|%.2f|<= %.2f|%s\n", startRatio,
                kStartGoal, startRatio <= kStartGoal ? "pass" : "fail");
    return listed == kArchives ? 0 : 1;
}
