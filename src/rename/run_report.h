#pragma once
// The rows that tell the user what became of each unit, worded by its size (one archive, or a
// volume set as a whole), and the run's summary row.

#include "rename/outcome.h"
#include "rename/verdict.h"

#include <string>
#include <vector>

namespace rr::rename {

struct LoopTotals {
    int rows = 0;
    int renamed = 0;
    int deleted = 0;
    int alreadyNamed = 0;
    int noMatch = 0;
    int vanished = 0;
    int changed = 0;
    int unusablePath = 0;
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

// The lower list's rows for one verdict about the unit at `path`: none when there is nothing
// to tell, and one more for each volume a failed undo left under its new name.
std::vector<std::string> reportRows(const Verdict& verdict, const std::string& path);

// The rows after the last archive: the counts first, then, when any archive kept its name, the
// reasons, each short enough to read without scrolling sideways.
std::vector<std::string> summaryRows(const LoopTotals& totals);

} // namespace rr::rename
