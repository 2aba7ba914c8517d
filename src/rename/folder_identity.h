#pragma once
// Which folders a walk has met, by the identity the file system gives them. Not every file
// system gives one worth the name: some network redirectors report a file index of 0, or all
// ones, for every folder, and ReFS ids need 128 bits, so its 64-bit index may repeat. Such a
// folder has no identity: it is walked, never taken for one met before, and the walk's other
// guards (links are not followed, a bound on depth) keep it from going on without end.

#include <cstdint>
#include <set>
#include <tuple>

namespace rr::rename {

// A folder's id on its volume: the 128-bit file id where the file system gives one, else the
// 64-bit file index in `low` with `high` 0.
struct FolderId {
    std::uint64_t volume = 0;
    std::uint64_t high = 0;
    std::uint64_t low = 0;

    bool operator<(const FolderId& other) const {
        return std::tie(volume, high, low) < std::tie(other.volume, other.high, other.low);
    }
};

// False for the ids that stand for "no id": all zeros, or all ones in 64 or 128 bits.
bool namesOneFolder(const FolderId& id);

class VisitedFolders {
public:
    // True unless a folder of the same id was met since the last clear(); always true for an
    // id that names no one folder.
    bool firstVisit(const FolderId& id);
    void clear() { seen_.clear(); }

private:
    std::set<FolderId> seen_;
};

} // namespace rr::rename
