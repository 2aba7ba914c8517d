#pragma once
// What became of an archive of a rename run, single or a volume set acted on as a whole: the
// one vocabulary the loop, the set step, the rows and the summary share.

namespace rr::rename {

enum class Outcome {
    kNotArchive,       // not a .rar file: nothing to tell
    kPassedOver,       // vanished or changed while the run worked on it, or a volume of a set
                       // dealt with at its first volume: nothing to tell
    kNoMatch,          // no entry ends with the suffix, or no entries at all
    kAlreadyNamed,     // the new name is the archive's own
    kRenamed,          //
    kDeletedDuplicate, // the new name held a copy of it
    // Kept, each with a row saying why; a set is kept whole under its old names.
    kUnreadable,
    kSetNotWhole,      // the set's survey found a fault: the fault tells which
    kNameUnusable,     // no matching entry gives a plain file name
    kTakenByDifferent, // a new name is held by another file
    kTakenInDoubt,     // a new name is held by a file not proved a copy
    kDuplicateNotDeleted,
    kRenameRefused, // a rename failed; a set's volumes already renamed were undone
};

} // namespace rr::rename
