#pragma once
// What the run did with one unit (a single archive, or a volume set as a whole), with what its
// row needs to say so. One type for every unit: the row's words follow the unit's size.

#include "archiver/listing.h"
#include "rename/file_operations.h"
#include "rename/move_together.h"
#include "rename/new_name.h"
#include "rename/outcome.h"
#include "rename/volume_set.h"

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace rr::rename {

struct Verdict {
    // An outcome alone is a verdict: most tell nothing more.
    Verdict(Outcome what = Outcome::kNotArchive) : outcome(what) {}

    Outcome outcome;
    // Members of the unit acted on: 1 for a single archive.
    std::size_t unitSize = 1;
    // kRenamed: the (first) member's new file name.
    std::string newName;
    // kNameUnusable: why the matching entries gave no usable name.
    NameProblem nameProblem = NameProblem::kCharacters;
    // kUnreadable, or the unreadable volume of kSetNotWhole.
    archiver::ListingFailure failure = archiver::ListingFailure::kNone;
    // A member's listing that ended early (a damaged or cut-short archive): its entries were
    // used as far as they go, and the row says so.
    bool damaged = false;
    SetFault fault = SetFault::kNone;            // kSetNotWhole
    HolderKind holder = HolderKind::kUnreadable; // kTakenByDifferent, kTakenInDoubt
    // The file the outcome concerns beside the row's own path: the holder of a new name, the
    // missing, misplaced or locked volume.
    std::string where;
    // The volume number `where` names, or the listing's number for kStartsElsewhere.
    unsigned number = 0;
    // kDuplicateNotDeleted: the members already in the Recycle Bin and those left.
    std::vector<std::string> deleted;
    std::vector<std::string> left;
    // kRenameRefused: the members renamed and moved back, and those that could not be.
    std::vector<std::string> movedBack;
    std::vector<Move> stranded;
};

inline Verdict concerning(Outcome what, std::string where, unsigned number) {
    Verdict verdict(what);
    verdict.where = std::move(where);
    verdict.number = number;
    return verdict;
}

} // namespace rr::rename
