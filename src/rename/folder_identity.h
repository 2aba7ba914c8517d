#pragma once
// Which folders a walk has met, by the identity the file system gives them. Not every file
// system gives one worth the name: some network redirectors report a file index of 0, or all
// ones, for every folder, and ReFS ids need 128 bits, so its 64-bit index may repeat. Such a
// folder has no identity: it is walked, never taken for one met before, and the walk's other
// guards (links are not followed, a bound on depth) keep it from going on without end.

#include "platform/directory_listing.h"

#include <set>

namespace rr::rename {

// False for the ids that stand for "no id": all zeros, or all ones in 64 or 128 bits.
bool namesOneFolder(const platform::FolderId& id);

class VisitedFolders {
public:
    // True unless a folder of the same id was met since the last clear(); always true for an
    // id that names no one folder.
    bool firstVisit(const platform::FolderId& id);
    void clear() { seen_.clear(); }

private:
    std::set<platform::FolderId> seen_;
};

} // namespace rr::rename
