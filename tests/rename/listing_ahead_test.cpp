// Archives listed ahead of the renaming loop, several at once: what comes back, in what
// order, and that a run decides every archive as it does listing one at a time.

#include "app/units_run_view.h"
#include "rename/listing_ahead.h"
#include "rename/rename_loop.h"

#include "support/fake_units.h"
#include "tests/rename/fake_files.h"
#include "tests/rename/fake_volumes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using rr::archiver::Listing;
using rr::platform::FileStamp;
using rr::rename::ListedAhead;
using rr::rename::ListingAhead;
using rr::test::FakeFiles;
using rr::test::FakeLister;
using rr::ui::UnitId;

// The fakes behind one lock, as the threads listing ahead call them beside the loop.
class LockedLister : public rr::archiver::ArchiveLister {
public:
    // Both wrappers share one mutex with LockedFiles, so a listing run on a worker thread never
    // interleaves with a file call from the loop inside the unsynchronised fakes.
    LockedLister(FakeLister& inner, std::mutex& lock) : inner_(inner), lock_(lock) {}
    // The whole run is listed under the lock, so the fake's record of listed paths grows one run
    // at a time.
    std::vector<Listing> listEach(const std::vector<std::string>& paths) override {
        std::lock_guard<std::mutex> hold(lock_);
        return inner_.listEach(paths);
    }

private:
    FakeLister& inner_;
    std::mutex& lock_;
};

// Every file operation the loop or the listing threads use is forwarded under the same lock as the
// lister.
class LockedFiles : public rr::platform::FileOperations {
public:
    LockedFiles(FakeFiles& inner, std::mutex& lock) : inner_(inner), lock_(lock) {}
    std::optional<FileStamp> stamp(const std::string& path) override {
        std::lock_guard<std::mutex> hold(lock_);
        return inner_.stamp(path);
    }
    rr::platform::PathState lookUp(const std::string& path) override {
        std::lock_guard<std::mutex> hold(lock_);
        return inner_.lookUp(path);
    }
    rr::platform::HolderCheck checkHolder(const std::string& archive, const FileStamp& stamp,
                                          const std::string& holder) override {
        std::lock_guard<std::mutex> hold(lock_);
        return inner_.checkHolder(archive, stamp, holder);
    }
    bool rename(const std::string& from, const std::string& to) override {
        std::lock_guard<std::mutex> hold(lock_);
        return inner_.rename(from, to);
    }
    bool recycle(const std::string& path) override {
        std::lock_guard<std::mutex> hold(lock_);
        return inner_.recycle(path);
    }

private:
    FakeFiles& inner_;
    std::mutex& lock_;
};

// A case-sensitive ".rar" test on names longer than four characters: "D:\\g\\a2.txt" and ".rar"
// alone are not archives.
bool isArchive(const std::string& path) {
    return path.size() > 4 && path.compare(path.size() - 4, 4, ".rar") == 0;
}

// lock, lister and files are declared before the wrappers, so they are built first and the
// wrappers never bind to unbuilt members.
class Ahead : public testing::Test {
public:
    Ahead() : lockedLister(lister, lock), lockedFiles(files, lock) {}

    // Until the threads listing ahead have made `count` listings, or five seconds have gone.
    void waitUntilListed(std::size_t count) {
        // Polls once a millisecond, at most 5000 times. On timeout it returns quietly and leaves
        // the test's own expectations to fail.
        for (int waited = 0; waited < 5000; ++waited) {
            {
                // lister.listed is appended by listing threads under this lock, so it is read
                // under it too.
                std::lock_guard<std::mutex> hold(lock);
                if (lister.listed.size() >= count) {
                    return;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    std::mutex lock;
    FakeLister lister;
    FakeFiles files;
    LockedLister lockedLister;
    LockedFiles lockedFiles;
};

TEST_F(Ahead, PathsComeBackInOrderEachStampedBeforeItIsListed) {
    std::vector<std::string> events;
    // Runs inside the fake's listing, so it is already under the lock and calls the fakes
    // directly.
    lister.duringListing = [&](const std::string& path) {
        // The stamp names the file as it was listed: a change now must not go unseen.
        files.touch(path);
        events.push_back("list " + path);
    };
    std::vector<std::string> paths;
    for (int i = 0; i < 12; ++i) {
        // i % 3 == 2 makes a2, a5, a8 and a11 text files, which leaves eight archives.
        paths.push_back("D:\\g\\a" + std::to_string(i) + (i % 3 == 2 ? ".txt" : ".rar"));
        // a4.rar gets a listing but no file, so no stamp can be taken for it.
        if (i != 4) {
            files.addFile(paths.back());
        }
        lister.add(paths.back(), {"setup" + std::to_string(i) + ".exe"});
    }
    std::vector<ListedAhead> taken;
    {
        // Three runs at once over twelve announced paths, of which seven are archives with a file.
        ListingAhead ahead(lockedLister, lockedFiles, isArchive, 3);
        for (const std::string& path : paths) {
            ahead.announce(path);
        }
        // The threads look at every archive ahead, the one without a file too.
        waitUntilListed(7);
        for (std::size_t i = 0; i < paths.size(); ++i) {
            taken.push_back(ahead.take());
        }
        // After twelve takes for twelve announcements, nothing is left queued.
        EXPECT_EQ(ahead.waiting(), 0u);
    }
    for (std::size_t i = 0; i < paths.size(); ++i) {
        const ListedAhead& found = taken[i];
        SCOPED_TRACE(paths[i]);
        EXPECT_EQ(found.path, paths[i]);
        // Non-archives come back in their place, just not looked at.
        EXPECT_EQ(found.lookedAt, isArchive(paths[i]));
        if (!found.lookedAt) {
            continue;
        }
        if (i == 4) {
            EXPECT_FALSE(found.stamp) << "no file, so nothing to list";
            continue;
        }
        ASSERT_TRUE(found.stamp);
        ASSERT_TRUE(found.listing);
        ASSERT_EQ(found.listing->entries.size(), 1u);
        EXPECT_EQ(found.listing->entries[0].name, "setup" + std::to_string(i) + ".exe");
        // Touched while listed: the stamp taken before differs from the file now.
        EXPECT_NE(*found.stamp, *files.stamp(paths[i]));
    }
    // A missing file stops the work before listing, not after.
    EXPECT_EQ(std::count(lister.listed.begin(), lister.listed.end(), paths[4]), 0);
}

// A thread's first run lists one archive, so the first row comes at once; each next run twice
// as many, up to the most a run takes.
TEST_F(Ahead, RunsGrowFromOneArchiveToTheMost) {
    // Blocks its first run until every path is announced, so every later run finds a full queue
    // and its size shows only the growth rule.
    class RunsLister : public rr::archiver::ArchiveLister {
    public:
        std::vector<std::size_t> sizes;
        std::promise<void> allAnnounced;
        std::vector<Listing> listEach(const std::vector<std::string>& paths) override {
            if (sizes.empty()) {
                allAnnounced.get_future().wait();
            }
            sizes.push_back(paths.size());
            // An atomic because the test thread polls it without the lock; sizes is read only
            // after ahead is gone.
            listed += paths.size();
            return std::vector<Listing>(paths.size(), Listing::of({}));
        }
        std::atomic<std::size_t> listed{0};
    } runs;
    {
        // One run at once, at most four archives per run; rowsAhead reports that upper bound.
        ListingAhead ahead(runs, lockedFiles, isArchive, 1, 4);
        EXPECT_EQ(ahead.rowsAhead(), 4);
        for (int i = 0; i < 20; ++i) {
            const std::string path = "D:\\g\\r" + std::to_string(i) + ".rar";
            files.addFile(path);
            ahead.announce(path);
        }
        runs.allAnnounced.set_value();
        // A path taken before a thread began it would be left to the caller, by design.
        while (runs.listed < 20) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        for (int i = 0; i < 20; ++i) {
            EXPECT_TRUE(ahead.take().listing) << i;
        }
    }
    // 1 + 2 + 4 + 4 + 4 + 4 = 19, so the last run holds the one archive left, twenty in all.
    EXPECT_EQ(runs.sizes, (std::vector<std::size_t>{1, 2, 4, 4, 4, 4, 1}));
}

// Listings waiting for their turn hold back the next run once they hold enough entries.
TEST_F(Ahead, ListingsWaitingHoldBackTheNextRun) {
    // Every listing holds six entries, so entries waiting grow in steps of six.
    class SixEntries : public rr::archiver::ArchiveLister {
    public:
        std::atomic<int> runs{0};
        std::vector<Listing> listEach(const std::vector<std::string>& paths) override {
            ++runs;
            return std::vector<Listing>(paths.size(),
                                        Listing::of(std::vector<rr::archiver::ListedEntry>(6)));
        }
    } six;
    // Waits up to a second for at least `runs` runs, then 30 ms more so a run that should not
    // start has time to show.
    const auto settled = [&](int runs) {
        for (int i = 0; i < 500 && six.runs < runs; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        return six.runs.load();
    };
    // One run at once of one archive. As the expectations below read, the last argument caps the
    // entries waiting: 6 lets a second run start, 12 does not.
    ListingAhead ahead(six, lockedFiles, isArchive, 1, 1, 10);
    for (int i = 0; i < 5; ++i) {
        const std::string path = "D:\\g\\h" + std::to_string(i) + ".rar";
        files.addFile(path);
        ahead.announce(path);
    }
    EXPECT_EQ(settled(2), 2) << "6, then 12 entries waiting: no third run";
    EXPECT_TRUE(ahead.take().listing);
    // Taking one listing drops the waiting entries from 12 to 6, which frees one more run.
    EXPECT_EQ(settled(3), 3) << "6 again after one was taken";
    for (int i = 1; i < 5; ++i) {
        ahead.take();
    }
    // Only five paths were announced, so no more than five runs can happen.
    EXPECT_LE(six.runs.load(), 5);
}

TEST_F(Ahead, NoMoreListingsAtOnceThanAllowed) {
    std::atomic<int> running{0};
    std::atomic<int> most{0};
    // Counted outside the fakes' lock, which would let only one run at a time.
    class CountingLister : public rr::archiver::ArchiveLister {
    public:
        CountingLister(std::atomic<int>& running, std::atomic<int>& most)
            : running_(running), most_(most) {}
        std::vector<Listing> listEach(const std::vector<std::string>& paths) override {
            // Raises most to the current count. compare_exchange_weak reloads `before` when it
            // fails, and the loop ends once most is at least `now`.
            int now = ++running_;
            int before = most_.load();
            while (now > before && !most_.compare_exchange_weak(before, now)) {
            }
            // Keeps each run open long enough for runs on other threads to overlap it.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            --running_;
            return std::vector<Listing>(paths.size(), Listing::of({}));
        }

    private:
        std::atomic<int>& running_;
        std::atomic<int>& most_;
    } counting(running, most);
    {
        // At most two runs at once over twenty archives.
        ListingAhead ahead(counting, lockedFiles, isArchive, 2);
        for (int i = 0; i < 20; ++i) {
            std::string path = "D:\\g\\b" + std::to_string(i) + ".rar";
            files.addFile(path);
            ahead.announce(path);
        }
        // Gives the threads time to start runs before the takes.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        for (int i = 0; i < 20; ++i) {
            ahead.take();
        }
    }
    EXPECT_GE(most.load(), 1);
    // Two is the limit given to ListingAhead above.
    EXPECT_LE(most.load(), 2);
}

TEST_F(Ahead, AFailureComesBackWithItsOwnPathOnly) {
    class FailingLister : public rr::archiver::ArchiveLister {
    public:
        std::atomic<bool> failed{false};
        std::atomic<bool> goodListed{false};
        // A run that contains bad.rar throws for the whole run, so good.rar only gets goodListed
        // in a run of its own.
        std::vector<Listing> listEach(const std::vector<std::string>& paths) override {
            for (const std::string& path : paths) {
                if (path == "D:\\g\\bad.rar") {
                    failed = true;
                    throw std::runtime_error("out of memory");
                }
            }
            goodListed = true;
            return std::vector<Listing>(paths.size(), Listing::of({}));
        }
    } failing;
    files.addFile("D:\\g\\bad.rar");
    files.addFile("D:\\g\\good.rar");
    ListingAhead ahead(failing, lockedFiles, isArchive, 2);
    ahead.announce("D:\\g\\bad.rar");
    ahead.announce("D:\\g\\good.rar");
    // Threads take both up before they are asked for: one not yet begun when its turn comes
    // would be left to the caller, by design.
    for (int i = 0; i < 2000 && !(failing.failed && failing.goodListed); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(failing.failed);
    // The exception comes back at the bad path's turn and no later; the good path's turn still
    // returns its own result.
    EXPECT_THROW(ahead.take(), std::runtime_error);
    ListedAhead good = ahead.take();
    EXPECT_EQ(good.path, "D:\\g\\good.rar");
    EXPECT_TRUE(good.lookedAt);
}

TEST_F(Ahead, AListingAheadServesBeforeItsTurnOnlyTheFileItListed) {
    const std::string first = "D:\\g\\x.part1.rar";
    const std::string later = "D:\\g\\x.part2.rar";
    const std::string changed = "D:\\g\\x.part3.rar";
    for (const std::string& path : {first, later, changed}) {
        files.addFile(path);
        lister.add(path, {"data.bin"}, true);
    }
    // All three are volumes: the `true` passed to lister.add marks a listing as a volume.
    ListingAhead ahead(lockedLister, lockedFiles, isArchive, 3);
    for (const std::string& path : {first, later, changed}) {
        ahead.announce(path);
    }
    waitUntilListed(3);
    // Read through the locked wrapper because listing threads may still be using the fakes.
    std::optional<FileStamp> laterNow = lockedFiles.stamp(later);
    // Served only because part2 was listed and its file is unchanged since.
    std::optional<Listing> served = ahead.listedAhead(later, *laterNow);
    ASSERT_TRUE(served);
    EXPECT_TRUE(served->isVolume);
    files.touch(changed);
    // Touched after listing, so the stored stamp no longer matches and nothing is served.
    EXPECT_FALSE(ahead.listedAhead(changed, *lockedFiles.stamp(changed)));
    // A path never announced has nothing listed for it.
    EXPECT_FALSE(ahead.listedAhead("D:\\g\\never.rar", *laterNow));
    // listedAhead only hands back what is stored and starts no listing.
    EXPECT_EQ(lister.listed.size(), 3u) << "nothing listed twice";
    // Each still comes back in its turn.
    EXPECT_EQ(ahead.take().path, first);
    EXPECT_EQ(ahead.take().path, later);
    EXPECT_EQ(ahead.take().path, changed);
}

// With zero threads no run ever starts, so the caller gets the path back unlooked and must list it
// itself.
TEST_F(Ahead, APathAskedForBeforeAnyThreadBeganIsLeftToTheCaller) {
    files.addFile("D:\\g\\a.rar");
    ListingAhead ahead(lockedLister, lockedFiles, isArchive, 0);
    ahead.announce("D:\\g\\a.rar");
    EXPECT_FALSE(ahead.listedAhead("D:\\g\\a.rar", *lockedFiles.stamp("D:\\g\\a.rar")));
    EXPECT_FALSE(ahead.take().lookedAt);
    EXPECT_TRUE(lister.listed.empty());
}

TEST_F(Ahead, WithoutThreadsNothingIsLookedAt) {
    files.addFile("D:\\g\\a.rar");
    ListingAhead ahead(lockedLister, lockedFiles, isArchive, 0);
    ahead.announce("D:\\g\\a.rar");
    EXPECT_FALSE(ahead.take().lookedAt);
    EXPECT_TRUE(lister.listed.empty());
}

// Ending while 29 announced paths are still waiting must return without listing beyond what was
// announced.
TEST_F(Ahead, EndsWhilePathsAreStillWaiting) {
    for (int i = 0; i < 30; ++i) {
        files.addFile("D:\\g\\c" + std::to_string(i) + ".rar");
    }
    {
        ListingAhead ahead(lockedLister, lockedFiles, isArchive, 2);
        for (int i = 0; i < 30; ++i) {
            ahead.announce("D:\\g\\c" + std::to_string(i) + ".rar");
        }
        ahead.take();
    }
    // Read under the lock, as everywhere else lister.listed is read.
    std::lock_guard<std::mutex> hold(lock);
    EXPECT_LE(lister.listed.size(), 30u);
}

// One download folder of every kind of row, made alike for each run.
void makeFolder(rr::test::FakeUnits& units, FakeFiles& files, FakeLister& lister) {
    // Row numbers are the upper list's count plus one, so rows run 1, 2, 3 in the order added.
    auto row = [&](const std::string& path) {
        int n = static_cast<int>(units.rows[UnitId::超级列表框1].size()) + 1;
        units.rows[UnitId::超级列表框1].push_back({std::to_string(n), path});
    };
    auto archive = [&](const std::string& path, const std::vector<std::string>& names,
                       const std::string& content = "") {
        // Each archive gets a file, a listing and an upper row together.
        files.addFile(path, content);
        lister.add(path, names);
        row(path);
    };
    const std::string d = "D:\\g\\";
    for (int i = 0; i < 20; ++i) {
        archive(d + "a" + std::to_string(i) + ".rar",
                {"readme.txt", "p" + std::to_string(i) + ".exe"});
    }
    // A copy under the name it would take, listed after it and before it.
    archive(d + "dup.rar", {"same.exe"}, "bytes");
    archive(d + "same.rar", {"same.exe"}, "bytes");
    archive(d + "other.rar", {"other.exe"}, "x");
    // taken.rar exists with a listing but no row, and its bytes differ from wants-taken.rar, which
    // wants its name.
    files.addFile(d + "taken.rar", "y");
    lister.add(d + "taken.rar", {"taken.exe"});
    archive(d + "wants-taken.rar", {"taken.exe"}, "x");
    // Two archives after one name: the first takes it.
    archive(d + "first.rar", {"both.exe"}, "1");
    // Both want both.rar; first.rar comes first and its bytes differ from second.rar's.
    archive(d + "second.rar", {"both.exe"}, "2");
    // A whole set and a broken one, each volume a row.
    const std::vector<std::string> set = {d + "x.part1.rar", d + "x.part2.rar", d + "x.part3.rar"};
    rr::test::addSet(files, lister, set,
                     {{"a.txt", "data.bin"}, {"data.bin"}, {"data.bin", "setup.exe"}});
    const std::vector<std::string> broken = {d + "y.part1.rar", d + "y.part2.rar",
                                             d + "y.part3.rar"};
    rr::test::addSet(files, lister, broken, {{"tool.exe"}});
    // The broken set lacks its middle volume.
    files.remove(broken[1]);
    // The two sets' rows are interleaved, and broken[1] has no row.
    for (const std::string& path : {set[0], set[1], broken[0], set[2], broken[2]}) {
        row(path);
    }
    // A row with no file behind it.
    row(d + "gone.rar");
    row(d + "notes.txt");
    files.addFile(d + "notes.txt");
    // Listed as unreadable through the failure set on the next line.
    archive(d + "unreadable.rar", {});
    lister.fail(d + "unreadable.rar", rr::archiver::ListingFailure::kUnreadable);
    archive(d + "nomatch.rar", {"readme.txt"});
    // Twenty more archives after the odd cases, each with one matching entry.
    for (int i = 20; i < 40; ++i) {
        archive(d + "a" + std::to_string(i) + ".rar", {"p" + std::to_string(i) + ".exe"});
    }
}

// Whatever the runs at once and the archives per run, every row, file and count comes out the
// same.
TEST(AheadRun, DecidesEveryArchiveAsListingOneAtATimeDoes) {
    // The one-at-a-time baseline: unlocked fakes and renameArchives with its default arguments.
    rr::test::FakeUnits oneUnits;
    FakeFiles oneFiles;
    FakeLister oneLister;
    makeFolder(oneUnits, oneFiles, oneLister);
    rr::app::UnitsRunView oneUnitsView(oneUnits);
    rr::rename::RunTotals one =
        rr::rename::renameArchives(oneUnitsView, oneLister, oneFiles, ".exe");

    // Each pair is runs at once and archives per run, from one at a time up to runs larger than
    // the folder.
    for (const auto& [atOnce, perRun] : std::vector<std::pair<int, std::size_t>>{
             {1, 1}, {2, 1}, {1, 2}, {2, 2}, {4, 2}, {1, 64}, {2, 64}, {4, 64}}) {
        SCOPED_TRACE(std::to_string(atOnce) + " runs at once of up to " + std::to_string(perRun));
        rr::test::FakeUnits units;
        FakeFiles files;
        FakeLister lister;
        makeFolder(units, files, lister);
        std::mutex lock;
        LockedLister lockedLister(lister, lock);
        LockedFiles lockedFiles(files, lock);
        rr::app::UnitsRunView unitsView(units);
        // No stop flag; atOnce and perRun are passed in the same order as the pair.
        rr::rename::RunTotals many = rr::rename::renameArchives(
            unitsView, lockedLister, lockedFiles, ".exe", nullptr, atOnce, perRun);

        EXPECT_EQ(units.paths(UnitId::超级列表框2), oneUnits.paths(UnitId::超级列表框2));
        EXPECT_EQ(files.all(), oneFiles.all());
        EXPECT_EQ(files.recycled, oneFiles.recycled);
        EXPECT_EQ(many.rows, one.rows);
        EXPECT_EQ(many.renamed, one.renamed);
        // The same archives listed, none more often: a set's later volume or a taken name's
        // holder listed ahead serves its set or the duplicate rule too.
        std::map<std::string, int> times;
        std::map<std::string, int> timesOne;
        for (const std::string& path : lister.listed) {
            ++times[path];
        }
        for (const std::string& path : oneLister.listed) {
            ++timesOne[path];
        }
        for (const auto& [path, count] : timesOne) {
            EXPECT_GE(times[path], 1) << path;
            EXPECT_LE(times[path], count) << path;
        }
        EXPECT_EQ(times.size(), timesOne.size());
    }
}

TEST(AheadRun, StopEndsAfterTheCurrentRow) {
    rr::test::FakeUnits units;
    FakeFiles files;
    FakeLister lister;
    makeFolder(units, files, lister);
    std::mutex lock;
    LockedLister lockedLister(lister, lock);
    LockedFiles lockedFiles(files, lock);
    std::atomic<bool> stop{false};
    // a3.rar is listed in the first twenty; the stop flag is raised while it is being listed.
    lister.duringListing = [&](const std::string& path) {
        if (path == "D:\\g\\a3.rar") {
            stop = true;
        }
    };
    rr::app::UnitsRunView unitsView(units);
    rr::rename::RunTotals totals =
        rr::rename::renameArchives(unitsView, lockedLister, lockedFiles, ".exe", &stop, 2);
    // At most a0 to a3 can have been handled by the time a3 is listed.
    EXPECT_LE(totals.rows, 4);
    // a30.rar sits in the second twenty, so stopping leaves it under its old name.
    EXPECT_TRUE(files.has("D:\\g\\a30.rar"));
    // A stopped run still ends with the closing message.
    EXPECT_EQ(units.history[UnitId::标签3].back(), std::string(rr::rename::kFinished));
}

} // namespace
