#pragma once
// What became of each archive of a rename run, the row that tells the user, and the run's
// summary row.

#include "archiver/listing.h"

#include <string>
#include <utility>

namespace rr::rename {

enum class Outcome {
    kNotArchive,       // not a .rar file: nothing to tell
    kPassedOver,       // vanished or changed while the run worked on it: nothing to tell
    kNoMatch,          // no entry ends with the suffix, or no entries at all
    kAlreadyNamed,     // the new name is the archive's own
    kRenamed,          //
    kDeletedDuplicate, // the new name held a copy of it
    // Kept, each with a row saying why.
    kUnreadable,
    kVolume,
    kNameUnusable,
    kTakenByDifferent,
    kTakenInDoubt,
    kDuplicateNotDeleted,
    kRenameRefused,
};

struct Action {
    // An outcome alone is an action: most tell nothing more.
    Action(Outcome what = Outcome::kNotArchive) : outcome(what) {}
    static Action renamedTo(std::string name) {
        Action action(Outcome::kRenamed);
        action.newName = std::move(name);
        return action;
    }
    static Action unreadable(archiver::ListingFailure why) {
        Action action(Outcome::kUnreadable);
        action.failure = why;
        return action;
    }

    Outcome outcome;
    std::string newName;                                                // kRenamed
    archiver::ListingFailure failure = archiver::ListingFailure::kNone; // kUnreadable
};

struct LoopTotals {
    int rows = 0;
    int renamed = 0;
    int deleted = 0;
    int alreadyNamed = 0;
    int noMatch = 0;
    int unreadable = 0;
    int volumes = 0;
    int nameUnusable = 0;
    int takenByDifferent = 0;
    int takenInDoubt = 0;
    int notDeleted = 0;
    int renameRefused = 0;

    void count(Outcome outcome);
    int kept() const;
};

// The lower list's text for one archive, or empty text when there is nothing to tell.
std::string reportText(const Action& action, const std::string& path);

std::string summaryText(const LoopTotals& totals);

} // namespace rr::rename
