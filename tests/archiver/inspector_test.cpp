// The inspection commands with a stand-in archiver that shows what reached it.

#include "archiver/archive_inspector.h"
#include "platform/work_directory_win.h"
#include "support/temp_tree_win.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>
#include <vector>

namespace {

using rr::archiver::ArchiveInspector;
using rr::archiver::ListingFailure;
using rr::test::fileExists;
using rr::test::readBytes;
using rr::test::TempTree;
using rr::test::writeBytes;

// The names of the files (not folders) in `directory`, which ends in a backslash.
std::vector<std::string> filesIn(const std::string& directory) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((directory + "*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        return names;
    }
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
            names.push_back(found.cFileName);
        }
    } while (FindNextFileA(search, &found));
    FindClose(search);
    std::sort(names.begin(), names.end());
    return names;
}

class Inspector : public testing::Test {
protected:
    TempTree tree{"inspect & (test) %TEMP%"};
    rr::platform::WorkDirectory work{tree.path()};
    ArchiveInspector inspector{rr::test::hostPath(FAKE_ARCHIVER), work.path()};
};

TEST_F(Inspector, HostileNamesReachTheArchiverWholeAndRunNothing) {
    const std::vector<std::string> names = {
        "x&echo hacked>pwned.txt&.rar", "%PATH%.rar", "a^b.rar", "!x! (1),;='.rar",
        "two  spaces .rar",
        // Two-byte characters whose second byte is "\" (0x5C) and "|" (0x7C).
        "\x81\x5C\x81\x7C.rar"};
    for (const auto& name : names) {
        std::string path = tree / name;
        // Windows refuses some of these names for files; they must still reach the archiver.
        writeBytes(path, "not an archive");
        auto listing = inspector.list(path);
        // The stand-in names the archive on its archive line: the reader takes the listing
        // only when the path came back byte for byte.
        EXPECT_EQ(listing.result(), 2) << name;
        EXPECT_EQ(rr::archiver::entryNames(listing), (std::vector<std::string>{"v", "-pqk5913"}))
            << name;
    }
    EXPECT_FALSE(fileExists(tree / "pwned.txt"));
    EXPECT_FALSE(fileExists("pwned.txt"));
}

TEST_F(Inspector, AListingLeftFromAnEarlierArchiveIsNeverTaken) {
    std::string path = tree / "a.rar";
    ASSERT_EQ(inspector.list(path).result(), 2);
    EXPECT_EQ(filesIn(work.path()), std::vector<std::string>{}) << "removed once read";

    // What an earlier run or copy might have left under the names a new inspector gives.
    for (const char* name : {"list-1.txt", "list-2.txt", "filelist.txt"}) {
        ASSERT_TRUE(writeBytes(work.path() + name, "stale"));
    }
    ArchiveInspector broken(tree / "no such archiver.exe", work.path());
    EXPECT_EQ(broken.list(path).result(), -1);
    ArchiveInspector next(rr::test::hostPath(FAKE_ARCHIVER), work.path());
    EXPECT_EQ(next.list(path).result(), 2);
    EXPECT_EQ(readBytes(work.path() + "list-1.txt"), "stale") << "never written over";
}

TEST_F(Inspector, ReadCommentYieldsTheFileAndNeverAStaleOne) {
    std::string path = tree / "with comment.rar";
    EXPECT_EQ(inspector.readComment(path), path);
    EXPECT_EQ(filesIn(work.path()), std::vector<std::string>{});

    ArchiveInspector next(rr::test::hostPath(FAKE_ARCHIVER), work.path());
    ASSERT_TRUE(writeBytes(work.path() + "comment-1.txt", "stale"));
    EXPECT_EQ(next.readComment(tree / "nocomment.rar"), "");
    EXPECT_EQ(filesIn(work.path()), std::vector<std::string>{"comment-1.txt"});
}

TEST_F(Inspector, AListingFileStillHeldByAScannerNeverStopsTheNext) {
    // A virus scanner or the search indexer opens each new file and may hold it for a while.
    // Shared for deletion, a delete leaves the file pending on Windows, and the name cannot be
    // made again until the scanner lets go (Wine lets it be made); not shared for deletion, as
    // here, the file cannot be deleted at all. Either way the name stays taken.
    std::atomic<bool> done{false};
    std::vector<HANDLE> held;
    std::thread scanner([&] {
        while (!done) {
            for (const std::string& name : filesIn(work.path())) {
                HANDLE h = CreateFileA((work.path() + name).c_str(), GENERIC_READ,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                       FILE_ATTRIBUTE_NORMAL, nullptr);
                if (h != INVALID_HANDLE_VALUE) {
                    held.push_back(h);
                }
            }
            Sleep(1);
        }
    });
    std::string path = tree / "a.rar";
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(inspector.list(path).result(), 2) << "listing " << i + 1;
        Sleep(100); // the scanner has found whatever was left
    }
    done = true;
    scanner.join();
    for (HANDLE h : held) {
        CloseHandle(h);
    }
}

TEST_F(Inspector, AnArchiverThatDoesNotEndIsEndedAndItsArchiveLeftAsItIs) {
    ArchiveInspector limited(rr::test::hostPath(FAKE_ARCHIVER), work.path(), {500, nullptr});
    std::string path = tree / "fake-hang.rar";
    ASSERT_TRUE(writeBytes(path, "Rar!"));
    ULONGLONG start = GetTickCount64();
    auto listing = limited.list(path);
    EXPECT_LT(GetTickCount64() - start, 5000u);
    EXPECT_EQ(listing.result(), -1);
    EXPECT_EQ(listing.failure, ListingFailure::kTimedOut);
    EXPECT_EQ(limited.readComment(path), "");
    EXPECT_EQ(readBytes(path), "Rar!");
    // The stand-in held the archive shared with no one: it is free again, so it has ended.
    HANDLE alone = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(alone, INVALID_HANDLE_VALUE);
    CloseHandle(alone);
    EXPECT_EQ(filesIn(work.path()), std::vector<std::string>{});
}

TEST_F(Inspector, TheRunsStopSignalEndsARunningArchiver) {
    std::atomic<bool> stop{false};
    ArchiveInspector stoppable(rr::test::hostPath(FAKE_ARCHIVER), work.path(),
                               {rr::archiver::kCommandTimeLimitMs, &stop});
    std::string path = tree / "fake-hang.rar";
    ASSERT_TRUE(writeBytes(path, "Rar!"));
    std::thread closer([&] {
        Sleep(300);
        stop = true;
    });
    ULONGLONG start = GetTickCount64();
    // Stopped, a run's archives are not listed again one by one.
    const std::vector<rr::archiver::Listing> listings =
        stoppable.listEach({path, tree / "a.rar", tree / "b.rar"});
    EXPECT_LT(GetTickCount64() - start, 5000u);
    closer.join();
    ASSERT_EQ(listings.size(), 3u);
    for (const rr::archiver::Listing& listing : listings) {
        EXPECT_EQ(listing.result(), -1);
    }
}

// One run lists many archives and tells each one's listing and result apart.
TEST_F(Inspector, OneRunTellsEachArchiveApart) {
    const std::vector<std::string> paths = {tree / "a.rar", tree / "fake-exit-2.rar",
                                            tree / "b & c.rar", tree / "fake-exit-8.rar",
                                            tree / "fake-exit-3 d.rar"};
    const std::vector<rr::archiver::Listing> listings = inspector.listEach(paths);
    ASSERT_EQ(listings.size(), paths.size());
    EXPECT_EQ(listings[0].result(), 2);
    EXPECT_EQ(listings[1].failure, ListingFailure::kNotArchive);
    EXPECT_EQ(listings[2].result(), 2);
    EXPECT_EQ(listings[3].failure, ListingFailure::kTooLarge);
    EXPECT_EQ(listings[4].failure, ListingFailure::kDamaged);
    EXPECT_TRUE(inspector.listEach({}).empty());
    EXPECT_EQ(filesIn(work.path()), std::vector<std::string>{});
}

// A run that hangs at one archive, or ends at one, is ended; the archives it listed before are
// kept, the rest listed again alone, so the archive costs the others one listing at most.
TEST_F(Inspector, AHangingOrCrashingArchiveCostsTheOthersOneListing) {
    ArchiveInspector limited(rr::test::hostPath(FAKE_ARCHIVER), work.path(), {1000, nullptr});
    const std::string hang = tree / "fake-hang.rar";
    ASSERT_TRUE(writeBytes(hang, "Rar!"));
    const std::vector<std::string> paths = {
        tree / "a.rar", tree / "b.rar",          hang,
        tree / "c.rar", tree / "fake-crash.rar", tree / "huge-listing.rar",
        tree / "d.rar"};
    const ULONGLONG start = GetTickCount64();
    const std::vector<rr::archiver::Listing> listings = limited.listEach(paths);
    const ULONGLONG took = GetTickCount64() - start;
    ASSERT_EQ(listings.size(), paths.size());
    for (std::size_t i : {0u, 1u, 3u, 6u}) {
        EXPECT_EQ(listings[i].result(), 2) << paths[i];
        EXPECT_EQ(rr::archiver::entryNames(listings[i]),
                  (std::vector<std::string>{"v", "-pqk5913"}));
    }
    EXPECT_EQ(listings[2].failure, ListingFailure::kTimedOut);
    // Windows ends a crashed archiver at once; Wine may keep it until its budget is spent.
    EXPECT_FALSE(listings[4].read());
    EXPECT_EQ(listings[5].failure, ListingFailure::kTooLarge);
    // The hang costs its budget in the run and again alone; the crash at most as much.
    EXPECT_LT(took, 20000u);
    EXPECT_EQ(filesIn(work.path()), std::vector<std::string>{});
}

TEST_F(Inspector, TheArchiversExitCodeSaysWhyNoListingCame) {
    struct Case {
        const char* name;
        ListingFailure failure;
    } cases[] = {
        {"fake-exit-1.rar", ListingFailure::kCannotOpen},
        {"fake-exit-2.rar", ListingFailure::kNotArchive},
        {"fake-exit-3.rar", ListingFailure::kDamaged},
        {"fake-exit-4.rar", ListingFailure::kPassword},
        {"fake-exit-7.rar", ListingFailure::kUnsupported},
        {"fake-exit-8.rar", ListingFailure::kTooLarge},
        {"fake-exit-5.rar", ListingFailure::kUnreadable},
        {"fake-exit-0.rar", ListingFailure::kUnreadable},
    };
    for (const auto& c : cases) {
        auto listing = inspector.list(tree / c.name);
        EXPECT_EQ(listing.result(), -1) << c.name;
        EXPECT_EQ(listing.failure, c.failure) << c.name;
    }
    EXPECT_EQ(inspector.list(tree / "a.rar").failure, ListingFailure::kNone);
}

TEST_F(Inspector, AListingPastTheMemoryBoundIsNoListing) {
    std::string path = tree / "huge-listing.rar";
    ASSERT_TRUE(writeBytes(path, "x"));
    auto listing = inspector.list(path);
    EXPECT_EQ(listing.result(), -1);
    EXPECT_TRUE(listing.entries.empty());
    // Refused for its size, not for a failed start: the stand-in did write it all.
    EXPECT_EQ(listing.failure, ListingFailure::kTooLarge);
    EXPECT_EQ(filesIn(work.path()), std::vector<std::string>{});
}

// Each program runs alone in a job of its own: a crash ends it at once, with no dialog waiting
// for an answer; memory past its limit is refused, and it starts no program of its own.
TEST(ProgramJob, AProgramRunsAloneWithinItsMemory) {
    // Wine keeps a job's limits without applying them or reporting them, and a crash there
    // opens its debugger's dialog whatever the error mode.
    if (rr::test::runsUnderWine()) {
        GTEST_SKIP() << "Wine applies no job limits";
    }
    TempTree tree;
    const std::string fake = rr::test::hostPath(FAKE_ARCHIVER);
    auto runFake = [&](const std::string& name) {
        rr::platform::RunLimits limits;
        limits.timeLimitMs = 30000;
        limits.memoryLimitBytes = std::size_t{256} << 20;
        return rr::platform::runAndWait(
            fake, "\"" + fake + "\" v -p\"x\" \"" + (tree / name) + "\"", "", limits);
    };
    const rr::platform::ProcessRun crash = runFake("fake-crash.rar");
    EXPECT_TRUE(crash.ended()) << "ended on its own, not at the time limit";
    EXPECT_EQ(crash.exitCode, static_cast<std::uint32_t>(EXCEPTION_ACCESS_VIOLATION));
    const rr::platform::ProcessRun job = runFake("fake-job.rar");
    EXPECT_EQ(job.exitCode, 1u | 2u | 4u | 8u | 256u << 4) << "the limits its job reports";
    const rr::platform::ProcessRun hog = runFake("fake-hog.rar");
    EXPECT_TRUE(hog.ended());
    EXPECT_EQ(hog.exitCode, 10u) << "1 GiB committed past a limit of 256 MiB";
    const rr::platform::ProcessRun spawn = runFake("fake-spawn.rar");
    EXPECT_TRUE(spawn.ended());
    EXPECT_EQ(spawn.exitCode, 11u) << "a program started from the job's one";
}

TEST(InspectorWithoutWorkDirectory, GivesNothing) {
    ArchiveInspector inspector(rr::test::hostPath(FAKE_ARCHIVER), "");
    EXPECT_EQ(inspector.list("C:\\a.rar").result(), -1);
    EXPECT_EQ(inspector.readComment("C:\\a.rar"), "");
}

} // namespace

namespace {

bool lockedByAnother(const std::string& path) {
    HANDLE alone = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (alone == INVALID_HANDLE_VALUE) {
        return GetLastError() == ERROR_SHARING_VIOLATION;
    }
    CloseHandle(alone);
    return false;
}

// A backslash before a closing quote would escape it on the started program's command line.
std::string withoutLastSeparator(const std::string& path) {
    return path.substr(0, path.size() - 1);
}

bool waitFor(const std::function<bool()>& condition, DWORD timeoutMs) {
    for (DWORD waited = 0; waited < timeoutMs; waited += 20) {
        if (condition()) {
            return true;
        }
        Sleep(20);
    }
    return condition();
}

} // namespace

TEST_F(Inspector, AnArchiverOutlivesNoToolThatIsEndedFromOutside) {
    std::string path = tree / "fake-hang.rar";
    ASSERT_TRUE(writeBytes(path, "Rar!"));
    std::string line = "\"" + rr::test::hostPath(ARCHIVER_RUNNER) + "\" \"" +
                       rr::test::hostPath(FAKE_ARCHIVER) + "\" \"" +
                       withoutLastSeparator(work.path()) + "\" \"" + path + "\"";
    STARTUPINFOA startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION runner{};
    ASSERT_TRUE(CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                               &startup, &runner));
    CloseHandle(runner.hThread);
    // The stand-in holds the archive once it runs: two process starts, which under Wine on a
    // busy machine have taken over ten seconds.
    EXPECT_TRUE(waitFor([&] { return lockedByAnother(path); }, 30000));
    TerminateProcess(runner.hProcess, 1);
    WaitForSingleObject(runner.hProcess, 5000);
    CloseHandle(runner.hProcess);
    EXPECT_TRUE(waitFor([&] { return !lockedByAnother(path); }, 5000))
        << "the archiver is still running";
}
