#pragma once
// Lists the archives of the rows ahead of the renaming loop, several at once, on threads of
// its own: a run is one archiver start per archive, and most of a start is the new process's
// setting up and ending, which need not wait for the archive before it.
//
// Contract:
// - The loop announces paths in row order and takes them back in the same order; each taken
//   path comes back with what was found ahead, or marked as not looked at.
// - Only the paths `worthListing` accepts are looked at ahead. Each is stamped before it is
//   listed, exactly as the loop itself would do, so the listing describes the file that
//   stamp names; the loop still checks that stamp before it acts on the file.
// - At most `listingsAtOnce` paths are looked at at a time; a failure (an exception) while
//   one is looked at comes back when that path is taken.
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
    // `lister` and `files` are called from this object's threads as well as from the loop's,
    // so both must allow calls at once.
    ListingAhead(archiver::ArchiveLister& lister, platform::FileOperations& files,
                 std::function<bool(const std::string&)> worthListing, int listingsAtOnce);
    ~ListingAhead();
    ListingAhead(const ListingAhead&) = delete;
    ListingAhead& operator=(const ListingAhead&) = delete;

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
        std::exception_ptr failure;
    };

    void work();
    void lookAt(Job& job);

    archiver::ArchiveLister& lister_;
    platform::FileOperations& files_;
    std::function<bool(const std::string&)> worthListing_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    // Oldest first; a std::deque keeps references to its elements across pushes and pops at
    // its ends, so a worker may fill in a job while others are added and taken.
    std::deque<Job> jobs_;
    bool ending_ = false;
    std::vector<std::thread> workers_;
};

} // namespace rr::rename
