// The work a rename run does so as never to cost the user a file, through the real window,
// each kind in rounds beside List archive of its kind of file:
// - volume sets, each listed volume by volume, proved whole and renamed as a whole at its
//   first volume: run time per volume over one volume's listing;
// - duplicates, each beside a byte-identical copy under the name it would take, so it is
//   compared, both are checked unchanged and it goes to the Recycle Bin: run time per archive
//   (the duplicates and their copies, each listed once) over one archive's listing.
// Rounds interleave the kinds, so a slow spell of the shared machine weighs on all alike.
// Afterwards every file's fate is checked: the figures count only when each ended as it should.

#include "platform/file_io_win.h"
#include "support/bench_inspector.h"
#include "support/numbered_tree.h"
#include "support/rename_window.h"
#include "support/stopwatch.h"
#include "support/tool_archive.h"
#include "tests/support/rar_writer.h"

#include <windows.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using bench::Clock;
using bench::secondsSince;

constexpr int kRounds = 5;
constexpr int kFolders = 2;
constexpr int kSetsPerFolder = 25;
constexpr int kVolumesPerSet = 3;
constexpr int kVolumesPerRound = kFolders * kSetsPerFolder * kVolumesPerSet;
constexpr int kDuplicatesPerFolder = 50;
// Each duplicate and its copy: the run lists both.
constexpr int kArchivesPerRound = 2 * kFolders * kDuplicatesPerFolder;
constexpr int kListingsPerRound = 60; // of each kind; of the volumes, each in turn
constexpr double kListingRatioGoal = 1.15;

// A set's name before the run, and after it: named after the program it holds.
std::string volumeName(const std::string& stem, int number) {
    return stem + ".part" + std::to_string(number) + ".rar";
}
std::string oldStem(int set) {
    return "x" + std::to_string(set);
}
std::string newStem(int set) {
    return "set" + std::to_string(set);
}

// Volume `number` (from 1) of set `set`: "bin/set<set>.exe" in the first volume, and a file
// that goes on from each volume into the next, as a set the archiver split holds.
std::string volumeBytes(int set, int number) {
    rar_writer::Archive a;
    a.volume = true;
    a.firstVolume = number == 1;
    a.volumeNumber = static_cast<unsigned>(number - 1);
    a.moreVolumes = number < kVolumesPerSet;
    if (number == 1) {
        rar_writer::Item program;
        program.name = "bin/" + newStem(set) + ".exe";
        program.data = "the program";
        a.items.push_back(program);
    }
    rar_writer::Item piece;
    piece.name = "data.bin";
    piece.data = "piece " + std::to_string(number);
    piece.declaredSize = 1000;
    piece.splitBefore = number > 1;
    piece.splitAfter = number < kVolumesPerSet;
    a.items.push_back(piece);
    std::vector<std::uint8_t> bytes = rar_writer::write(a);
    return std::string(bytes.begin(), bytes.end());
}

// The entries List archive gives of volume `number`.
int entriesOfVolume(int number) {
    return number == 1 ? 2 : 1;
}

// The sets need names of their own, so the numbered tree gives only the folders.
bool makeSetTree(const bench::NumberedTree& folders) {
    if (!bench::makeNumberedTree(folders, {})) {
        return false;
    }
    for (int d = 0; d < kFolders; ++d) {
        for (int s = 0; s < kSetsPerFolder; ++s) {
            for (int v = 1; v <= kVolumesPerSet; ++v) {
                if (!bench::writeWholeFile(folders.folder(d) + "\\" + volumeName(oldStem(s), v),
                                           volumeBytes(s, v))) {
                    return false;
                }
            }
        }
    }
    return true;
}

// archive<f>.rar, holding bin/tool<f>.exe, beside its copy tool<f>.rar.
std::string copyOf(const bench::NumberedTree& tree, int folder, int file) {
    return tree.folder(folder) + "\\tool" + std::to_string(file) + ".rar";
}

bool makeDuplicateTree(const bench::NumberedTree& tree) {
    if (!bench::makeNumberedTree(tree, [](int, int file) { return bench::toolArchive(file); })) {
        return false;
    }
    for (int d = 0; d < kFolders; ++d) {
        for (int f = 0; f < kDuplicatesPerFolder; ++f) {
            if (!bench::writeWholeFile(copyOf(tree, d, f), bench::toolArchive(f))) {
                return false;
            }
        }
    }
    return true;
}

bool exists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Files whose fate is wrong: a set renamed whole has every volume under its new name and
// none under its old, and nothing else came or went.
int wrongSetFates(const bench::NumberedTree& folders) {
    int wrong = 0;
    for (int d = 0; d < kFolders; ++d) {
        for (int s = 0; s < kSetsPerFolder; ++s) {
            for (int v = 1; v <= kVolumesPerSet; ++v) {
                std::string folder = folders.folder(d) + "\\";
                bool right =
                    !exists(folder + volumeName(oldStem(s), v)) &&
                    rr::platform::readFile(folder + volumeName(newStem(s), v)) == volumeBytes(s, v);
                wrong += right ? 0 : 1;
            }
        }
        wrong += bench::countFiles(folders.folder(d), "*.rar") == kSetsPerFolder * kVolumesPerSet
                     ? 0
                     : 1;
    }
    return wrong;
}

// A duplicate is gone and its copy is intact.
int wrongDuplicateFates(const bench::NumberedTree& tree) {
    int wrong = 0;
    for (int d = 0; d < kFolders; ++d) {
        for (int f = 0; f < kDuplicatesPerFolder; ++f) {
            wrong += exists(tree.file(d, f)) ? 1 : 0;
            wrong += rr::platform::readFile(copyOf(tree, d, f)) == bench::toolArchive(f) ? 0 : 1;
        }
    }
    return wrong;
}

struct Kind {
    double runSeconds = 0;
    double listingSeconds = 0;
    int listedRight = 0;
    int wrongFates = 0;
};

double ratio(double runSeconds, int runItems, double listingSeconds, int listings) {
    return (runSeconds / runItems) / (listingSeconds / listings);
}

void printResult(const char* figure, double measured, bool right) {
    std::printf("RESULT|%s|%.2f|<= %.2f|%s\n", figure, measured, kListingRatioGoal,
                measured <= kListingRatioGoal && right ? "pass" : "fail");
}

} // namespace

int main() {
    std::string base =
        bench::temporaryPath("rr_bench_safety_" + std::to_string(GetCurrentProcessId()));
    std::vector<bench::NumberedTree> sets;
    std::vector<bench::NumberedTree> duplicates;
    for (int round = 0; round < kRounds; ++round) {
        std::string root = base + "_" + std::to_string(round);
        sets.push_back({root + "_sets", kFolders, 0});
        duplicates.push_back({root + "_duplicates", kFolders, kDuplicatesPerFolder});
        if (!makeSetTree(sets.back()) || !makeDuplicateTree(duplicates.back())) {
            std::printf("cannot make the trees under %s\n", root.c_str());
            return 1;
        }
    }
    std::vector<std::string> listedVolumes;
    for (int v = 1; v <= kVolumesPerSet; ++v) {
        listedVolumes.push_back(base + "_listed." + volumeName("x", v));
        bench::writeWholeFile(listedVolumes.back(), volumeBytes(0, v));
    }
    std::string listedArchive = base + "_listed.rar";
    bench::writeWholeFile(listedArchive, bench::toolArchive(0));

    auto window = std::make_unique<bench::RenameWindow>("exe");
    if (!window->valid()) {
        std::printf("cannot create the main window\n");
        return 1;
    }
    bench::BenchInspector inspector;
    // Half of a round's listings of each kind come before its run and half after, so a slow
    // spell of the machine during the run weighs on its baseline too.
    auto listVolumes = [&](int count, Kind& kind) {
        auto start = Clock::now();
        for (int i = 0; i < count; ++i) {
            int v = i % kVolumesPerSet;
            kind.listedRight +=
                inspector.list(listedVolumes[v]).result() == entriesOfVolume(v + 1) ? 1 : 0;
        }
        return secondsSince(start);
    };
    auto listArchives = [&](int count, Kind& kind) {
        auto start = Clock::now();
        for (int i = 0; i < count; ++i) {
            kind.listedRight += inspector.list(listedArchive).result() == 2 ? 1 : 0;
        }
        return secondsSince(start);
    };
    Kind setKind;
    Kind duplicateKind;
    for (int round = 0; round < kRounds; ++round) {
        double volumeListing = listVolumes(kListingsPerRound / 2, setKind);
        bench::RunFigures setRun = window->runOver(sets[round].root);
        volumeListing += listVolumes(kListingsPerRound / 2, setKind);

        double archiveListing = listArchives(kListingsPerRound / 2, duplicateKind);
        bench::RunFigures duplicateRun = window->runOver(duplicates[round].root);
        archiveListing += listArchives(kListingsPerRound / 2, duplicateKind);

        setKind.wrongFates += wrongSetFates(sets[round]);
        duplicateKind.wrongFates += wrongDuplicateFates(duplicates[round]);
        std::printf(
            "round %d: sets %.1f ms per volume, List archive %.1f ms, ratio %.2f; "
            "duplicates %.1f ms per archive, List archive %.1f ms, ratio %.2f\n",
            round + 1, 1000 * setRun.seconds / kVolumesPerRound,
            1000 * volumeListing / kListingsPerRound,
            ratio(setRun.seconds, kVolumesPerRound, volumeListing, kListingsPerRound),
            1000 * duplicateRun.seconds / kArchivesPerRound,
            1000 * archiveListing / kListingsPerRound,
            ratio(duplicateRun.seconds, kArchivesPerRound, archiveListing, kListingsPerRound));
        setKind.runSeconds += setRun.seconds;
        setKind.listingSeconds += volumeListing;
        duplicateKind.runSeconds += duplicateRun.seconds;
        duplicateKind.listingSeconds += archiveListing;
    }
    window.reset();
    for (const std::string& path : listedVolumes) {
        DeleteFileA(path.c_str());
    }
    DeleteFileA(listedArchive.c_str());
    for (int round = 0; round < kRounds; ++round) {
        bench::removeTree(sets[round].root);
        bench::removeTree(duplicates[round].root);
    }

    const int listings = kRounds * kListingsPerRound;
    double setRatio =
        ratio(setKind.runSeconds, kRounds * kVolumesPerRound, setKind.listingSeconds, listings);
    double duplicateRatio = ratio(duplicateKind.runSeconds, kRounds * kArchivesPerRound,
                                  duplicateKind.listingSeconds, listings);
    // What a duplicate costs the run beyond listing it and its copy one after the other.
    double ruleMs = 1000 *
                    (duplicateKind.runSeconds -
                     kRounds * kArchivesPerRound * duplicateKind.listingSeconds / listings) /
                    (kRounds * kArchivesPerRound / 2);
    std::printf("volume sets: %d volumes in %d sets, %.1f ms per volume; List archive of a "
                "volume %.1f ms (%d of %d listed right)\n",
                kRounds * kVolumesPerRound, kRounds * kVolumesPerRound / kVolumesPerSet,
                1000 * setKind.runSeconds / (kRounds * kVolumesPerRound),
                1000 * setKind.listingSeconds / listings, setKind.listedRight, listings);
    std::printf(
        "duplicates: %d archives (half of them copies), %.1f ms per archive; List "
        "archive %.1f ms (%d of %d listed right); the run beyond two listings' time %.1f ms "
        "per duplicate (below 0 where listings overlap)\n",
        kRounds * kArchivesPerRound,
        1000 * duplicateKind.runSeconds / (kRounds * kArchivesPerRound),
        1000 * duplicateKind.listingSeconds / listings, duplicateKind.listedRight, listings,
        ruleMs);
    bool listedRight = setKind.listedRight == listings && duplicateKind.listedRight == listings;
    int wrongFates = setKind.wrongFates + duplicateKind.wrongFates;
    printResult("volume set run per volume / List archive per volume", setRatio,
                listedRight && setKind.wrongFates == 0);
    printResult("duplicate run per archive / List archive per archive", duplicateRatio,
                listedRight && duplicateKind.wrongFates == 0);
    std::printf("RESULT|files of sets and duplicates whose fate was wrong|%d (sets %d, "
                "duplicates %d)|0|%s\n",
                wrongFates, setKind.wrongFates, duplicateKind.wrongFates,
                wrongFates == 0 ? "pass" : "fail");
    return wrongFates == 0 && listedRight ? 0 : 1;
}
