#pragma once
// What the renaming loop acts on: a single archive, or a volume set taken as a whole. A single
// archive is a unit of one member; a set has a member per volume, in set order, all renamed,
// kept or deleted together.

#include "archiver/listing.h"
#include "rename/file_operations.h"
#include "rename/volume_name.h"

#include <optional>
#include <string>
#include <vector>

namespace rr::rename {

// One file as the run found it: stamped, then listed, so the listing is of the file the stamp
// names.
struct Member {
    std::string path;
    FileStamp stamp;
    archiver::Listing listing;
};

struct ArchiveUnit {
    std::vector<Member> members;
    // For a set: how its volumes are named, so each keeps its numbering under the new name.
    std::optional<VolumeName> volumes;
};

} // namespace rr::rename
