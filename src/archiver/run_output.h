#pragma once
// What one archiver run over several archives tells of each. The run closes each archive's
// listing with an end line carrying the run's secret key and the archive's exit code (the
// layout is myrar/listing_format's), so the output splits at those lines alone: no name or
// comment can carry the key, so none can move an entry from one archive's listing into
// another's. An archive without a whole end line was not finished, nor was any after it.

#include "archiver/listing.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace rr::archiver {

struct ToldArchive {
    // The listing, exactly as the archive would have been listed alone.
    std::string_view listing;
    std::uint32_t exitCode = 0;
};

// The archives `output` tells of, in the order they were given, at most `archives` of them.
std::vector<ToldArchive> splitRunOutput(std::string_view output, std::string_view endKey,
                                        std::size_t archives);

// What the archiver's exit code says when it gave no listing (kUnreadable for one that does
// not say).
ListingFailure failureOfExitCode(std::uint32_t exitCode);

// The listing of the archive at `archivePath` (exactly as the command named it) from what the
// run told of it. A listing the archiver stopped (at its cap, or at a key past its budget) is
// of part of the archive and never taken; one it ended with another failure keeps the entries
// it listed, and says how it ended.
Listing listingOf(const ToldArchive& told, std::string_view archivePath);

} // namespace rr::archiver
