#include "rename/listing_ahead.h"

#include <algorithm>
#include <utility>

namespace rr::rename {

ListingAhead::ListingAhead(archiver::ArchiveLister& lister, platform::FileOperations& files,
                           std::function<bool(const std::string&)> worthListing, int listingsAtOnce,
                           std::size_t mostPerRun, std::size_t mostEntriesWaiting)
    : lister_(lister), files_(files), worthListing_(std::move(worthListing)),
      mostPerRun_(std::max<std::size_t>(mostPerRun, 1)), mostEntriesWaiting_(mostEntriesWaiting) {
    try {
        for (int i = 0; i < listingsAtOnce; ++i) {
            workers_.emplace_back([this] { work(); });
        }
    } catch (...) {
        // Fewer threads than asked for (none at worst): the loop lists what no thread did.
    }
}

ListingAhead::~ListingAhead() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ending_ = true;
    }
    changed_.notify_all();
    for (std::thread& worker : workers_) {
        worker.join();
    }
}

int ListingAhead::rowsAhead() const {
    return static_cast<int>(workers_.size() * mostPerRun_);
}

std::size_t ListingAhead::waiting() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return jobs_.size();
}

void ListingAhead::announce(std::string path) {
    Job job;
    job.found.path = std::move(path);
    // A path not worth listing ahead is ready as it is: the loop deals with it itself.
    job.done = workers_.empty() || !worthListing_(job.found.path);
    job.started = job.done;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    changed_.notify_all();
}

ListedAhead ListingAhead::take() {
    std::unique_lock<std::mutex> lock(mutex_);
    if (jobs_.empty()) {
        return {};
    }
    Job& front = jobs_.front();
    // Not begun yet, every thread being busy: the loop lists it itself rather than wait.
    front.started = true;
    changed_.wait(lock, [&] { return front.done || !front.found.lookedAt; });
    Job job = std::move(front);
    jobs_.pop_front();
    entriesWaiting_ -= job.entries;
    lock.unlock();
    // A thread held back by the entries waiting may begin its next run.
    changed_.notify_all();
    if (job.failure) {
        std::rethrow_exception(job.failure);
    }
    return std::move(job.found);
}

std::optional<archiver::Listing> ListingAhead::listedAhead(const std::string& path,
                                                           const platform::FileStamp& stamp) {
    std::unique_lock<std::mutex> lock(mutex_);
    auto job = std::find_if(jobs_.begin(), jobs_.end(),
                            [&](const Job& j) { return j.found.path == path; });
    if (job == jobs_.end()) {
        return std::nullopt;
    }
    if (!job->started) {
        // Listed now by the caller; listing it again ahead would cost a second start.
        job->started = true;
        job->done = true;
        return std::nullopt;
    }
    Job& found = *job;
    changed_.wait(lock, [&] { return found.done; });
    if (!found.found.lookedAt || found.failure || !found.found.stamp ||
        *found.found.stamp != stamp) {
        return std::nullopt;
    }
    return found.found.listing;
}

void ListingAhead::work() {
    std::size_t runSize = 1;
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        changed_.wait(lock, [&] {
            return ending_ || (entriesWaiting_ < mostEntriesWaiting_ &&
                               std::any_of(jobs_.begin(), jobs_.end(),
                                           [](const Job& j) { return !j.started; }));
        });
        if (ending_) {
            return;
        }
        const std::vector<Job*> run = nextRun(runSize);
        lock.unlock();
        lookAt(run);
        lock.lock();
        for (Job* job : run) {
            job->done = true;
            job->entries = job->found.listing ? job->found.listing->entries.size() : 0;
            entriesWaiting_ += job->entries;
        }
        changed_.notify_all();
    }
}

std::vector<ListingAhead::Job*> ListingAhead::nextRun(std::size_t& runSize) {
    std::vector<Job*> run;
    for (Job& job : jobs_) {
        if (run.size() == runSize) {
            break;
        }
        if (!job.started) {
            job.started = true;
            job.found.lookedAt = true;
            run.push_back(&job);
        }
    }
    runSize = std::min(runSize * 2, mostPerRun_);
    return run;
}

// No exception may leave a thread: one is kept for the loop, which takes its path in turn.
void ListingAhead::lookAt(const std::vector<Job*>& run) {
    std::vector<Job*> stamped;
    std::vector<std::string> paths;
    for (Job* job : run) {
        try {
            job->found.stamp = files_.stamp(job->found.path);
        } catch (...) {
            job->failure = std::current_exception();
        }
        if (job->found.stamp) {
            stamped.push_back(job);
            paths.push_back(job->found.path);
        }
    }
    if (stamped.empty()) {
        return;
    }
    try {
        std::vector<archiver::Listing> listings = lister_.listEach(paths);
        if (listings.size() == stamped.size()) {
            for (std::size_t i = 0; i < stamped.size(); ++i) {
                stamped[i]->found.listing = std::move(listings[i]);
            }
            return;
        }
    } catch (...) {
        // Listed again below, one by one, so the failure stays with its own archive.
    }
    for (Job* job : stamped) {
        try {
            job->found.listing = lister_.list(job->found.path);
        } catch (...) {
            job->failure = std::current_exception();
        }
    }
}

} // namespace rr::rename
