#pragma once
// The row that tells the user what became of a single archive, and the run's summary row.

#include "archiver/listing.h"
#include "rename/outcome.h"

#include <string>
#include <utility>

namespace rr::rename {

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
