/*
 * Records folder ids in a set and lets through every id that marks no identity.
 */
#include "rename/folder_identity.h"

#include <limits>

namespace rr::rename {

namespace {

constexpr std::uint64_t kAllOnes = std::numeric_limits<std::uint64_t>::max();

} // namespace

bool namesOneFolder(const platform::FolderId& id) {
    // With high zero, low may be neither 0 nor a 64-bit all-ones index.
    if (id.high == 0) {
        return id.low != 0 && id.low != kAllOnes;
    }
    return !(id.high == kAllOnes && id.low == kAllOnes);
}

bool VisitedFolders::firstVisit(const platform::FolderId& id) {
    if (!namesOneFolder(id)) {
        return true;
    }
    return seen_.insert(id).second;
}

} // namespace rr::rename
