#include "rename/rename_loop.h"

#include "rename/inspection.h"
#include "rename/listing_ahead.h"
#include "rename/new_name.h"
#include "rename/row_units.h"
#include "rename/unit_decision.h"
#include "text/cp936_text.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace rr::rename {

namespace {

using cp936::Case;

// Paths fetched from the upper list in one trip to the window's thread: a trip per archive
// cost the run a millisecond each time the window was busy drawing.
constexpr int kPathsPerTrip = 1000;

bool isArchivePath(const std::string& path) {
    return cp936::endsWith(path, kArchiveExtension, Case::IgnoreAscii);
}

Verdict pathVerdict(PathProblem problem) {
    switch (problem) {
    case PathProblem::kUnshownName:
        return Outcome::kUnshownName;
    case PathProblem::kTooLong:
        return Outcome::kPathTooLong;
    case PathProblem::kNone:
        break;
    }
    return Outcome::kNotArchive;
}

class Loop {
public:
    Loop(RunView& view, archiver::ArchiveLister& lister, platform::FileOperations& files,
         const std::string& suffixTest, int listingsAtOnce, std::size_t mostPerRun)
        : view_(view), files_(files), suffixTest_(suffixTest), rows_(view.fileCount()),
          ahead_(lister, files, isArchivePath, listingsAtOnce, mostPerRun),
          looks_(files, lister, &ahead_), rowUnits_(files, looks_) {}

    void row(int number) {
        view_.showProgress(std::string(kProgressStart) + cp936::decimal(number) +
                           std::string(kProgressEnd));
        announceThrough(number + ahead_.rowsAhead());
        ListedAhead found = ahead_.take();
        // Its file went with its set, renamed or kept whole at the set's first volume.
        if (rowUnits_.isDealtWith(found.path)) {
            return;
        }
        const std::string path = found.path;
        tell(actOn(std::move(found)), path);
    }

    // Later volumes whose set no row took, then the summary.
    void summarize() {
        for (const auto& [verdict, path] : rowUnits_.leftOver()) {
            tell(verdict, path);
        }
        view_.tell(summaryRows(totals));
    }

    // The upper list's rows, counted as the loop began.
    int rows() const { return rows_; }

    RunTotals totals;

private:
    // The upper list does not change during a run: collection has ended, and 按钮2 takes no
    // press until the run has.
    std::string pathOfRow(int row) {
        if (row < pathsFrom_ || row >= pathsFrom_ + static_cast<int>(paths_.size())) {
            pathsFrom_ = row;
            paths_ = view_.files(row, kPathsPerTrip);
        }
        std::size_t at = static_cast<std::size_t>(row - pathsFrom_);
        return at < paths_.size() ? paths_[at] : std::string();
    }

    // Rows up to `last` (from 1) are announced for listing ahead, in order.
    void announceThrough(int last) {
        while (announced_ < std::min(last, rows_)) {
            ahead_.announce(pathOfRow(announced_));
            ++announced_;
        }
    }

    Verdict actOn(ListedAhead found) {
        if (!isArchivePath(found.path)) {
            return Outcome::kNotArchive;
        }
        if (PathProblem problem = pathProblem(found.path); problem != PathProblem::kNone) {
            return pathVerdict(problem);
        }
        std::optional<Member> row = looks_.lookAt(std::move(found));
        if (!row) {
            return Outcome::kVanished;
        }
        if (!row->listing.read()) {
            return unreadable(*row);
        }
        RowUnits::Formed formed = rowUnits_.form(std::move(*row));
        if (!formed.unit) {
            return formed.verdict;
        }
        return decide(*formed.unit, suffixTest_, files_, looks_);
    }

    // Only an archive still as it was listed is told of as unreadable; one that vanished or
    // changed meanwhile failed for that reason, not its own.
    Verdict unreadable(const Member& row) {
        switch (looks_.since(row)) {
        case Inspection::Since::kGone:
            return Outcome::kVanished;
        case Inspection::Since::kChanged:
            return Outcome::kChanged;
        case Inspection::Since::kUnchanged:
            break;
        }
        Verdict verdict(Outcome::kUnreadable);
        verdict.failure = row.listing.failure;
        return verdict;
    }

    void tell(const Verdict& verdict, const std::string& path) {
        totals.count(verdict.outcome);
        std::vector<std::string> rows = reportRows(verdict, path);
        if (!rows.empty()) {
            view_.tell(std::move(rows));
        }
    }

    RunView& view_;
    platform::FileOperations& files_;
    const std::string& suffixTest_;
    // A run of the upper list's paths, from row pathsFrom_.
    std::vector<std::string> paths_;
    int pathsFrom_ = 0;
    const int rows_;
    int announced_ = 0;
    // Its destructor waits for the listings still running ahead.
    ListingAhead ahead_;
    Inspection looks_;
    RowUnits rowUnits_;
};

} // namespace

RunTotals renameArchives(RunView& view, archiver::ArchiveLister& lister,
                         platform::FileOperations& files, const std::string& suffixTest,
                         const std::atomic<bool>* stop, int listingsAtOnce,
                         std::size_t mostPerRun) {
    Loop loop(view, lister, files, suffixTest, listingsAtOnce, mostPerRun);
    for (int i = 1; i <= loop.rows(); ++i) {
        if (stop != nullptr && stop->load()) {
            break;
        }
        loop.row(i);
        ++loop.totals.rows;
    }
    loop.summarize();
    view.showProgress(kFinished);
    return loop.totals;
}

} // namespace rr::rename
