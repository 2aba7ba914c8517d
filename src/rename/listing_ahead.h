#pragma once
// Lists the archives of the rows ahead of the renaming loop, on threads of its own, many
// archives to one archiver run: most of a run's cost is starting and ending the archiver, which
// one run then pays for all its archives, and runs on two threads need not wait for each other.
//
// Contract:
// - The loop announces paths in row order and takes them back in the same order; each taken
//   path comes back with what was found ahead, or marked as not looked at.
// - Only the paths `worthListing` accepts are looked at ahead. Each is stamped before its run
//   starts, exactly as the loop itself would do, so the listing describes the file that stamp
//   names; the loop still checks that stamp before it acts on the file.
// - At most `listingsAtOnce` runs go at a time. A thread's first run lists one archive, so the
//   first rows appear at once; each next run lists twice as many as the one before, up to
//   `mostPerRun`. A failure (an exception) while a run's archives are looked at has each of
//   them listed again alone, and comes back only with the path it belongs to.
// - Listings wait for their turn in memory: while those waiting hold more than
//   `mostEntriesWaiting` entries, no thread begins another run. A run's own output is bounded
//   by the archiver's cap, so what is held ahead stays bounded whatever the archives hold.
// - A path listed ahead may also serve before its turn (a later volume of a set, asked for by
//   the set's first volume; the file holding a taken name): only while the file still bears
//   the stamp it was listed under.
// - The destructor waits for any listing still running; the lister's own stop signal cuts it
//   short when the run is being stopped.

#include "archiver/archive_lister.h"
#include "platform/file_operations.h"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace rr::rename {

struct ListedAhead {
    std::string path;
    bool lookedAt = false;
    // Taken before the listing; nothing when there was no file to list.
    std::optional<platform::FileStamp> stamp;
    // Made when the stamp was.
    std::optional<archiver::Listing> listing;
};

class ListingAhead {
public:
    // Archives one archiver run lists at most. Past some dozens a run costs little more than
    // reading their headers; each row listed ahead holds its listing until its turn.
    static constexpr std::size_t kMostArchivesPerRun = 64;
    // Some 30 MiB of entries listed ahead and waiting for their turn.
    static constexpr std::size_t kMostEntriesWaiting = 200000;

    // `lister` and `files` are called from this object's threads as well as from the loop's,
    // so both must allow calls at once.
    ListingAhead(archiver::ArchiveLister& lister, platform::FileOperations& files,
                 std::function<bool(const std::string&)> worthListing, int listingsAtOnce,
                 std::size_t mostPerRun = kMostArchivesPerRun,
                 std::size_t mostEntriesWaiting = kMostEntriesWaiting);
    ~ListingAhead();
    ListingAhead(const ListingAhead&) = delete;
    ListingAhead& operator=(const ListingAhead&) = delete;

    // How many rows beyond the one acted on the loop announces: enough for every thread to
    // find a whole run waiting; 0 when nothing is listed ahead.
    int rowsAhead() const;
    // Paths announced and not yet taken.
    std::size_t waiting() const;
    void announce(std::string path);
    // The oldest path announced and not yet taken, with what was found; waits for its listing
    // when one is running. Throws what looking at it threw.
    ListedAhead take();

    // The listing of an announced path not yet taken, when it was listed ahead of a file that
    // now bears `stamp`; waits for it when it is being listed. Nothing otherwise, for the caller
    // to list it; a path no thread has begun is then no longer listed ahead.
    std::optional<archiver::Listing> listedAhead(const std::string& path,
                                                 const platform::FileStamp& stamp);

private:
    struct Job {
        ListedAhead found;
        bool started = false;
        bool done = false;
        // Entries its listing holds, counted while it waits for its turn.
        std::size_t entries = 0;
        std::exception_ptr failure;
    };

    void work();
    // The oldest announced jobs no thread has begun, as many as this thread's next run takes.
    std::vector<Job*> nextRun(std::size_t& runSize);
    void lookAt(const std::vector<Job*>& run);

    archiver::ArchiveLister& lister_;
    platform::FileOperations& files_;
    std::function<bool(const std::string&)> worthListing_;
    const std::size_t mostPerRun_;
    const std::size_t mostEntriesWaiting_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    // Oldest first; a std::deque keeps references to its elements across pushes and pops at
    // its ends, so a worker may fill in a job while others are added and taken.
    std::deque<Job> jobs_;
    std::size_t entriesWaiting_ = 0;
    bool ending_ = false;
    std::vector<std::thread> workers_;
};

} // namespace rr::rename
