#pragma once
// List archive as the rename loop sees it: archives in, their listings out. The real one runs
// the archiver, one run for many archives; tests give canned listings.

#include "archiver/listing.h"

#include <string>
#include <utility>
#include <vector>

namespace rr::archiver {

class ArchiveLister {
public:
    virtual ~ArchiveLister() = default;

    // The listings of `paths`, as many as there are paths, the i-th that of the i-th path.
    // Whatever one archive does (hang, crash the archiver, list past every bound) costs the
    // others no more than being listed again.
    virtual std::vector<Listing> listEach(const std::vector<std::string>& paths) = 0;

    // One archive, the same way.
    Listing list(const std::string& path) {
        std::vector<Listing> listings = listEach({path});
        return listings.empty() ? Listing::failed(ListingFailure::kNoArchiver)
                                : std::move(listings.front());
    }
};

} // namespace rr::archiver
