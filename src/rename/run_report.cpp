#include "rename/run_report.h"

#include "platform/cp936_text.h"
#include "rename/run_texts.h"

#include <string_view>
#include <utility>
#include <vector>

namespace rr::rename {

namespace {

using archiver::ListingFailure;

std::string_view reasonText(ListingFailure failure) {
    switch (failure) {
    case ListingFailure::kNoArchiver:
        return kNoArchiverReason;
    case ListingFailure::kCannotOpen:
        return kCannotOpenReason;
    case ListingFailure::kNotArchive:
        return kNotArchiveReason;
    case ListingFailure::kDamaged:
        return kDamagedReason;
    case ListingFailure::kPassword:
        return kPasswordReason;
    case ListingFailure::kUnsupported:
        return kUnsupportedReason;
    case ListingFailure::kTimedOut:
        return kTimedOutReason;
    case ListingFailure::kTooLarge:
        return kTooLargeReason;
    case ListingFailure::kNone:
    case ListingFailure::kUnreadable:
        break;
    }
    return kUnrecognisedReason;
}

std::string counted(std::string_view what, int count) {
    return std::string(what) + cp936::decimal(count) + std::string(kSummaryUnit);
}

} // namespace

void LoopTotals::count(Outcome outcome) {
    switch (outcome) {
    case Outcome::kNotArchive:
    case Outcome::kPassedOver:
        return;
    case Outcome::kNoMatch:
        ++noMatch;
        return;
    case Outcome::kAlreadyNamed:
        ++alreadyNamed;
        return;
    case Outcome::kRenamed:
        ++renamed;
        return;
    case Outcome::kDeletedDuplicate:
        ++deleted;
        return;
    case Outcome::kUnreadable:
        ++unreadable;
        return;
    case Outcome::kSetNotWhole:
        ++volumes;
        return;
    case Outcome::kNameUnusable:
        ++nameUnusable;
        return;
    case Outcome::kTakenByDifferent:
        ++takenByDifferent;
        return;
    case Outcome::kTakenInDoubt:
        ++takenInDoubt;
        return;
    case Outcome::kDuplicateNotDeleted:
        ++notDeleted;
        return;
    case Outcome::kRenameRefused:
        ++renameRefused;
        return;
    }
}

int LoopTotals::kept() const {
    return unreadable + volumes + nameUnusable + takenByDifferent + takenInDoubt + notDeleted +
           renameRefused;
}

std::string reportText(const Action& action, const std::string& path) {
    switch (action.outcome) {
    case Outcome::kNotArchive:
    case Outcome::kPassedOver:
    case Outcome::kNoMatch:
    case Outcome::kAlreadyNamed:
    // A set's rows need its fault and volumes: setReportRows tells them.
    case Outcome::kSetNotWhole:
        return {};
    case Outcome::kRenamed:
        return std::string(kRenamedStart) + action.newName + std::string(kRenamedEnd) + path;
    case Outcome::kDeletedDuplicate:
        return std::string(kNameTaken) + path;
    case Outcome::kUnreadable:
        return std::string(kUnreadableStart) + std::string(reasonText(action.failure)) +
               std::string(kUnreadableEnd) + path;
    case Outcome::kNameUnusable:
        return std::string(kNameUnusable) + path;
    case Outcome::kTakenByDifferent:
        return std::string(kTakenByDifferent) + path;
    case Outcome::kTakenInDoubt:
        return std::string(kTakenInDoubt) + path;
    case Outcome::kDuplicateNotDeleted:
        return std::string(kDuplicateKept) + path;
    case Outcome::kRenameRefused:
        return std::string(kRenameRefused) + path;
    }
    return {};
}

std::string summaryText(const LoopTotals& totals) {
    std::string text = std::string(kSummaryStart) + counted(kSummaryRenamed, totals.renamed) +
                       std::string(kSummaryGap) + counted(kSummaryDeleted, totals.deleted);
    if (totals.kept() > 0) {
        const std::vector<std::pair<std::string_view, int>> reasons = {
            {kSummaryUnreadable, totals.unreadable},
            {kSummaryTakenByDifferent, totals.takenByDifferent},
            {kSummaryTakenInDoubt, totals.takenInDoubt},
            {kSummaryNameUnusable, totals.nameUnusable},
            {kSummaryVolumes, totals.volumes},
            {kSummaryNotDeleted, totals.notDeleted},
            {kSummaryRenameRefused, totals.renameRefused},
        };
        text += std::string(kSummaryGap) + counted(kSummaryKept, totals.kept()) +
                std::string(kSummaryReasonsStart);
        bool first = true;
        for (const auto& [what, count] : reasons) {
            if (count == 0) {
                continue;
            }
            if (!first) {
                text += kSummaryGap;
            }
            first = false;
            text += std::string(what) + cp936::decimal(count);
        }
        text += kSummaryReasonsEnd;
    }
    if (totals.alreadyNamed > 0) {
        text += std::string(kSummaryGap) + counted(kSummaryAlreadyNamed, totals.alreadyNamed);
    }
    text += std::string(kSummaryGap) + counted(kSummaryNoMatch, totals.noMatch) +
            std::string(kSummaryEnd);
    return text;
}

} // namespace rr::rename
