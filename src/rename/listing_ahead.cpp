#include "rename/listing_ahead.h"

#include <algorithm>
#include <utility>

namespace rr::rename {

ListingAhead::ListingAhead(archiver::ArchiveLister& lister, FileOperations& files,
                           std::function<bool(const std::string&)> worthListing, int listingsAtOnce)
    : lister_(lister), files_(files), worthListing_(std::move(worthListing)) {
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
    lock.unlock();
    if (job.failure) {
        std::rethrow_exception(job.failure);
    }
    return std::move(job.found);
}

std::optional<archiver::Listing> ListingAhead::listedAhead(const std::string& path,
                                                           const FileStamp& stamp) {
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
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        auto next = jobs_.end();
        changed_.wait(lock, [&] {
            next =
                std::find_if(jobs_.begin(), jobs_.end(), [](const Job& j) { return !j.started; });
            return ending_ || next != jobs_.end();
        });
        if (ending_) {
            return;
        }
        Job& job = *next;
        job.started = true;
        job.found.lookedAt = true;
        lock.unlock();
        lookAt(job);
        lock.lock();
        job.done = true;
        changed_.notify_all();
    }
}

// No exception may leave a thread: one is kept for the loop, which takes this path in turn.
void ListingAhead::lookAt(Job& job) {
    try {
        job.found.stamp = files_.stamp(job.found.path);
        if (job.found.stamp) {
            job.found.listing = lister_.list(job.found.path);
        }
    } catch (...) {
        job.failure = std::current_exception();
    }
}

} // namespace rr::rename
