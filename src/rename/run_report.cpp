/*
 * Turns each verdict into the text rows of the lower list and keeps the counts behind the closing
 * summary. The loop calls count and reportRows once per told verdict, then summaryRows once at the
 * end; all words come from the run_texts constants. reportRows picks setRow or singleRow, and
 * setRow falls back to singleRow for outcomes that have no set wording.
 */
#include "rename/run_report.h"

#include "platform/cp936_text.h"
#include "rename/new_name.h"
#include "rename/run_texts.h"

#include <string_view>
#include <utility>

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
    // kNone and kUnreadable carry no specific reason and fall through to the unrecognised-reason
    // text.
    case ListingFailure::kNone:
    case ListingFailure::kUnreadable:
        break;
    }
    return kUnrecognisedReason;
}

// Lists file names only, with kListGap between them and none before the first; an empty list gives
// empty text.
std::string joined(const std::vector<std::string>& paths) {
    std::string text;
    for (const std::string& path : paths) {
        if (!text.empty()) {
            text += kListGap;
        }
        text += fileNameOf(path);
    }
    return text;
}

// Turns the text constants into std::string, since two string_views cannot be joined with +.
std::string str(std::string_view text) {
    return std::string(text);
}

// "新名称 setup.rar 已被另一个文件占用（内容不同）"
std::string holderWords(const Verdict& verdict) {
    // The in-doubt words are the default, so kCopy, kSelf, kUnreadable and kArchiveChanged holders
    // get them too.
    std::string_view what = kHeldInDoubt;
    switch (verdict.holder) {
    case HolderKind::kDifferent:
        what = kHeldByDifferent;
        break;
    case HolderKind::kDamagedArchive:
        what = kHeldByDamaged;
        break;
    case HolderKind::kFolder:
        what = kHeldByFolder;
        break;
    case HolderKind::kLink:
        what = kHeldByLink;
        break;
    case HolderKind::kCopy:
    case HolderKind::kSelf:
    case HolderKind::kUnreadable:
    case HolderKind::kArchiveChanged:
        break;
    }
    return str(kHolderStart) + fileNameOf(verdict.where) + str(what);
}

std::string nameWords(const Verdict& verdict) {
    // Any problem other than kTooLong, kCharacters included, gives the unusable-name words.
    return str(verdict.nameProblem == NameProblem::kTooLong ? kNameTooLong : kNameUnusable);
}

// "第 2 卷（x.part2.rar）"
std::string volumeNamed(const Verdict& verdict) {
    return str(kVolumeStart) + cp936::decimal(verdict.number) + str(kVolumeEnd) + str(kOpen) +
           fileNameOf(verdict.where) + str(kClose);
}

std::string faultWords(const Verdict& verdict) {
    switch (verdict.fault) {
    case SetFault::kNone:
        return {};
    case SetFault::kNumberUnknown:
        return str(kSetNumberUnknown) + str(kOpen) + fileNameOf(verdict.where) + str(kClose);
    // Here verdict.number is the volume number the first volume's listing gave, as
    // RowUnits::fromFirstVolume sets it.
    case SetFault::kStartsElsewhere:
        return str(kSetStartsElsewhereStart) + cp936::decimal(verdict.number) +
               str(kSetStartsElsewhereEnd);
    case SetFault::kFirstMissing:
        return str(kSetFirstMissing);
    case SetFault::kFirstIsFolder:
        return str(kSetFirstIsFolder) + str(kOpen) + fileNameOf(verdict.where) + str(kClose);
    case SetFault::kFirstNotInSet:
        return str(kSetFirstNotInSet) + str(kOpen) + fileNameOf(verdict.where) + str(kClose);
    case SetFault::kVolumeMissing:
        return str(kSetVolumeMissing) + volumeNamed(verdict);
    case SetFault::kUnreadable:
        return volumeNamed(verdict) + str(kSetUnreadable);
    case SetFault::kNotInPlace:
        return volumeNamed(verdict) + str(kSetNotInPlace);
    case SetFault::kExtraClaim:
        return str(kSetExtraClaim) + str(kOpen) + fileNameOf(verdict.where) + str(kClose);
    }
    return {};
}

// The words of a row about one archive, before the path; empty when there is nothing to tell.
std::string singleRow(const Verdict& verdict) {
    switch (verdict.outcome) {
    // These outcomes give no row, though kNoMatch and kAlreadyNamed are still counted in the
    // totals.
    case Outcome::kNotArchive:
    case Outcome::kDealtWith:
    case Outcome::kNoMatch:
    case Outcome::kAlreadyNamed:
        return {};
    case Outcome::kRenamed:
        // The row holds the new name, a note when the verdict marks the archive damaged, and
        // kBeforePath ahead of the path that reportRows appends.
        return str(kRenamedStart) + verdict.newName + (verdict.damaged ? str(kDamagedNote) : "") +
               str(kBeforePath);
    case Outcome::kDeletedDuplicate:
        return str(kNameTaken);
    // A vanished archive gets no kept note: no file is left to keep.
    case Outcome::kVanished:
        return str(kVanished);
    case Outcome::kChanged:
        return str(kChanged) + str(kKept);
    case Outcome::kUnshownName:
        return str(kUnshownName) + str(kKept);
    case Outcome::kPathTooLong:
        return str(kPathTooLong) + str(kKept);
    case Outcome::kUnreadable:
        return str(kUnreadableStart) + str(reasonText(verdict.failure)) + str(kUnreadableEnd) +
               str(kKept);
    case Outcome::kSetNotWhole:
        return faultWords(verdict) + str(kSetKept);
    case Outcome::kNameUnusable:
        return nameWords(verdict) + str(kKept);
    case Outcome::kTakenByDifferent:
    case Outcome::kTakenInDoubt:
        return holderWords(verdict) + str(kKept);
    case Outcome::kDuplicateNotDeleted:
        return str(kDuplicateNotDeleted) + str(kKept);
    case Outcome::kRenameRefused:
        return str(kRenameRefused) + str(kKept);
    }
    return {};
}

std::string setRefusedRow(const Verdict& verdict) {
    // Names the volume whose rename was refused, then the volumes already moved that came back,
    // then any that did not, and ends with kClose and the kept words.
    std::string row = str(kSetRefusedStart) + str(kVolumeStart) + cp936::decimal(verdict.number) +
                      str(kVolumeEnd) + " " + fileNameOf(verdict.where) + str(kSetRefusedWhy);
    if (!verdict.movedBack.empty()) {
        row += str(kSetMovedBack) + joined(verdict.movedBack);
    }
    if (!verdict.stranded.empty()) {
        std::vector<std::string> names;
        for (const Move& move : verdict.stranded) {
            // A stranded move is named by its from path, the old name it was to return to.
            names.push_back(move.from);
        }
        row += str(kSetNotMovedBack) + joined(names);
    }
    return row + str(kClose) + str(kKept);
}

// The words of a row about a set as a whole.
std::string setRow(const Verdict& verdict) {
    // unitSize gives the volume count shown in the renamed and deleted set rows.
    const std::string count = cp936::decimal(static_cast<long long>(verdict.unitSize));
    switch (verdict.outcome) {
    case Outcome::kRenamed:
        return str(kSetRenamedStart) + count + str(kSetRenamedMiddle) + verdict.newName +
               str(kSetRenamedEnd) + (verdict.damaged ? str(kSetDamagedNote) : "") +
               str(kBeforePath);
    case Outcome::kDeletedDuplicate:
        return str(kSetDeletedStart) + count + str(kSetDeletedEnd);
    case Outcome::kChanged:
        return str(kSetChanged) + str(kSetKept);
    case Outcome::kNameUnusable:
        return nameWords(verdict) + str(kSetKept);
    case Outcome::kTakenByDifferent:
    case Outcome::kTakenInDoubt:
        return holderWords(verdict) + str(kSetKept);
    case Outcome::kDuplicateNotDeleted:
        // An empty deleted list means no volume went, so the row names the volume whose copy was
        // found; otherwise it lists the volumes deleted and those left.
        if (verdict.deleted.empty()) {
            return str(kCopyFound) + volumeNamed(verdict) + str(kSetNotDeleted) + str(kSetKept);
        }
        return str(kSetPartlyDeleted) + joined(verdict.deleted) + str(kSetPartlyDeletedLeft) +
               joined(verdict.left) + str(kBeforePath);
    case Outcome::kRenameRefused:
        return setRefusedRow(verdict);
    // Outcomes with no set wording, such as kSetNotWhole and kVanished, use the single-archive
    // words.
    default:
        return singleRow(verdict);
    }
}

} // namespace

void LoopTotals::count(Outcome outcome) {
    switch (outcome) {
    // These two are not counted: they give no row of their own.
    case Outcome::kNotArchive:
    case Outcome::kDealtWith:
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
    case Outcome::kVanished:
        ++vanished;
        return;
    case Outcome::kChanged:
        ++changed;
        return;
    case Outcome::kUnshownName:
    // Both path problems share one count and one summary reason.
    case Outcome::kPathTooLong:
        ++unusablePath;
        return;
    case Outcome::kUnreadable:
        ++unreadable;
        return;
    case Outcome::kSetNotWhole:
        // A set that is not whole counts once, at the one row that tells of it.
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
    // Sums the nine counts of kept outcomes; vanished, no-match and already-named archives are not
    // part of it. summaryRows lists the same nine as reasons, so the reasons add up to this total.
    return changed + unusablePath + unreadable + volumes + nameUnusable + takenByDifferent +
           takenInDoubt + notDeleted + renameRefused;
}

std::vector<std::string> reportRows(const Verdict& verdict, const std::string& path) {
    std::vector<std::string> rows;
    // kSetNotWhole always takes set words, whatever unitSize holds.
    const bool asSet = verdict.unitSize > 1 || verdict.outcome == Outcome::kSetNotWhole;
    std::string words = asSet ? setRow(verdict) : singleRow(verdict);
    if (!words.empty()) {
        rows.push_back(words + path);
    }
    // Each stranded move gets a row of its own, old file name then new path, even when the
    // verdict's own words are empty.
    for (const Move& move : verdict.stranded) {
        rows.push_back(str(kStrandedStart) + fileNameOf(move.from) + str(kBeforePath) + move.to);
    }
    return rows;
}

std::vector<std::string> summaryRows(const LoopTotals& totals) {
    auto counted = [](std::string_view what, int count) {
        return str(kSummaryGap) + str(what) + cp936::decimal(count) + str(kSummaryUnit);
    };
    // The renamed and deleted counts always appear; counted puts kSummaryGap before every entry
    // after the first.
    std::string counts = str(kSummaryStart) + str(kSummaryRenamed) +
                         cp936::decimal(totals.renamed) + str(kSummaryUnit) +
                         counted(kSummaryDeleted, totals.deleted);
    const std::pair<std::string_view, int> others[] = {
        {kSummaryKept, totals.kept()},
        {kSummaryAlreadyNamed, totals.alreadyNamed},
        {kSummaryVanished, totals.vanished},
    };
    for (const auto& [what, count] : others) {
        // Kept, already-named and vanished appear only when above zero; no-match always comes
        // last.
        if (count > 0) {
            counts += counted(what, count);
        }
    }
    std::vector<std::string> rows{counts + counted(kSummaryNoMatch, totals.noMatch) +
                                  str(kSummaryEnd)};
    // With nothing kept, the reasons row is left out.
    if (totals.kept() == 0) {
        return rows;
    }
    const std::pair<std::string_view, int> reasons[] = {
        {kSummaryUnreadable, totals.unreadable},
        {kSummaryTakenByDifferent, totals.takenByDifferent},
        {kSummaryTakenInDoubt, totals.takenInDoubt},
        {kSummaryNameUnusable, totals.nameUnusable},
        {kSummaryVolumes, totals.volumes},
        {kSummaryNotDeleted, totals.notDeleted},
        {kSummaryRenameRefused, totals.renameRefused},
        {kSummaryChanged, totals.changed},
        {kSummaryUnusablePath, totals.unusablePath},
    };
    std::string why = str(kSummaryReasons);
    // With unreadable 2 and changed 1, kept shows 3 and the reasons row gives unreadable and then
    // changed, one gap between them, in the fixed order of reasons.
    bool first = true;
    for (const auto& [what, count] : reasons) {
        if (count == 0) {
            continue;
        }
        if (!first) {
            why += kSummaryGap;
        }
        first = false;
        why += str(what) + cp936::decimal(count);
    }
    rows.push_back(why + str(kSummaryEnd));
    return rows;
}

} // namespace rr::rename
