#pragma once
// What became of an archive of a rename run, single or a volume set acted on as a whole: the
// one vocabulary the loop, the decision, the rows and the summary share.

namespace rr::rename {

enum class Outcome {
    kNotArchive,       // not a .rar file: nothing to tell
    kDealtWith,        // a volume of a set told of at another volume: nothing more to tell
    kNoMatch,          // no entry ends with the suffix, or no entries at all
    kAlreadyNamed,     // the new name is the archive's own
    kRenamed,          //
    kDeletedDuplicate, // each new name held a byte-for-byte copy
    // Kept, each with a row saying why; a set is kept whole under its old names.
    kVanished,         // no longer there when its turn came
    kChanged,          // changed while the run looked at it
    kUnshownName,      // its name holds characters code page 936 cannot show
    kPathTooLong,      // its path is too long for the file system's narrow calls
    kUnreadable,       // no listing: the failure tells why
    kSetNotWhole,      // the set's survey found a fault: the fault tells which
    kNameUnusable,     // no matching entry gives a plain file name
    kTakenByDifferent, // a new name is held by something proved not a copy: the holder tells what
    kTakenInDoubt,     // a new name is held by a file not proved a copy
    kDuplicateNotDeleted, // copies proved, but the file system kept some or all
    kRenameRefused,       // a rename failed; a set's volumes already renamed were undone
};

} // namespace rr::rename
