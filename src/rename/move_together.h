#pragma once
// Renaming several files as one step: all of them or none. A volume set renamed in part is a
// broken set (its first volume no longer leads to the others), so when one rename fails, the
// ones already made are undone.

#include "platform/file_operations.h"

#include <cstddef>
#include <string>
#include <vector>

namespace rr::rename {

struct Move {
    std::string from;
    std::string to;
    // The file as it was listed: a file that changed since is not the one to move.
    platform::FileStamp stamp;
};

enum class MovesResult {
    kDone,
    kChanged, // a file vanished or changed before anything was moved: nothing moved
    kRefused, // the file system refused a rename: what was moved is back under its old name
};

struct MovesOutcome {
    MovesResult result = MovesResult::kDone;
    // The move that found its file changed or was refused.
    std::size_t failedAt = 0;
    // Files that could not be moved back: the one thing the caller must tell in full.
    std::vector<Move> stranded;
};

MovesOutcome moveTogether(platform::FileOperations& files, const std::vector<Move>& moves);

} // namespace rr::rename
