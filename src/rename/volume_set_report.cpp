/*
 * Builds the lower list's rows for one SetAction: setReportRows asks mainRow for the row its
 * outcome calls for, and for kSetNotWhole mainRow hands the choice to faultRow, which picks the
 * text by the fault. Texts come from the run_texts constants, numbers go through cp936::decimal,
 * and a file the row is about is shown by its file name only. After the main row, each stranded
 * move adds one row of its own.
 */
#include "rename/volume_set_report.h"

#include "platform/cp936_text.h"
#include "rename/new_name.h"

namespace rr::rename {

namespace {

// Drops the leading bytes that directoryOf gives as the path's folder, leaving the file name.
std::string fileNameOf(const std::string& path) {
    return path.substr(directoryOf(path).size());
}

std::string volume(unsigned number) {
    return std::string(kVolumeStart) + cp936::decimal(number) + std::string(kVolumeEnd);
}

// "why（x.part2.rar）"
std::string naming(std::string_view why, const std::string& where) {
    return std::string(why) + std::string(kOpen) + fileNameOf(where) + std::string(kClose);
}

// "第 2 卷（x.part2.rar）"
std::string volumeNamed(const SetAction& action) {
    return naming(volume(action.number), action.where);
}

std::string kept(std::string_view why, const std::string& path) {
    return std::string(why) + std::string(kSetKept) + path;
}

// Only for kSetNotWhole: a fault with nothing to tell gives an empty string, and setReportRows
// then adds no main row. kStartsElsewhere shows action.number, which actOn has set to the number
// the first volume's listing gives, not to 1.
std::string faultRow(const SetAction& action, const std::string& path) {
    switch (action.fault) {
    case SetFault::kNone:
    case SetFault::kChanged:
        return {};
    case SetFault::kNumberUnknown:
        return kept(naming(kSetNumberUnknown, action.where), path);
    case SetFault::kStartsElsewhere:
        return std::string(kSetStartsElsewhereStart) + cp936::decimal(action.number) +
               std::string(kSetStartsElsewhereEnd) + path;
    case SetFault::kFirstMissing:
        return kept(kSetFirstMissing, path);
    case SetFault::kVolumeMissing:
        return kept(std::string(kSetVolumeMissing) + volumeNamed(action), path);
    case SetFault::kUnreadable:
        return kept(volumeNamed(action) + std::string(kSetUnreadable), path);
    case SetFault::kNotInPlace:
        return kept(volumeNamed(action) + std::string(kSetNotInPlace), path);
    case SetFault::kExtraClaim:
        return kept(naming(kSetExtraClaim, action.where), path);
    case SetFault::kEndUnproved:
        return kept(kSetEndUnproved, path);
    }
    // Reached only for a value that none of the cases above names.
    return {};
}

// Outcomes with nothing to say about the set return empty. The other rows end with the row's own
// path. kRenameRefused is not wrapped in kept, because its row names the volume that could not be
// moved.
std::string mainRow(const SetAction& action, const std::string& path) {
    switch (action.outcome) {
    case Outcome::kPassedOver:
    case Outcome::kNoMatch:
    case Outcome::kAlreadyNamed:
    // Never a set's: a volume that cannot be read keeps its set whole, with that fault.
    case Outcome::kNotArchive:
    case Outcome::kUnreadable:
        return {};
    case Outcome::kRenamed:
        return std::string(kSetRenamedStart) + cp936::decimal(action.volumeCount) +
               std::string(kSetRenamedMiddle) + action.newFirstName + std::string(kSetRenamedEnd) +
               path;
    case Outcome::kDeletedDuplicate:
        return std::string(kSetDeletedStart) + cp936::decimal(action.volumeCount) +
               std::string(kSetDeletedEnd) + path;
    case Outcome::kSetNotWhole:
        return faultRow(action, path);
    case Outcome::kNameUnusable:
        return kept(kSetNameUnusable, path);
    case Outcome::kTakenByDifferent:
        return kept(naming(kSetTakenByDifferent, action.where), path);
    case Outcome::kTakenInDoubt:
        return kept(naming(kSetTakenInDoubt, action.where), path);
    case Outcome::kDuplicateNotDeleted:
        return kept(naming(kSetNotDeleted, action.where), path);
    case Outcome::kRenameRefused:
        return volumeNamed(action) + std::string(kSetRefused) + path;
    }
    // Reached only for a value that none of the cases above names.
    return {};
}

} // namespace

// The main row, when there is one, always comes before the stranded rows. Each stranded row names
// the new file name a volume was left under, then its old path.
std::vector<std::string> setReportRows(const SetAction& action, const std::string& path) {
    std::vector<std::string> rows;
    std::string row = mainRow(action, path);
    if (!row.empty()) {
        rows.push_back(std::move(row));
    }
    for (const Move& move : action.stranded) {
        rows.push_back(std::string(kSetStrandedStart) + fileNameOf(move.to) +
                       std::string(kSetStrandedEnd) + move.from);
    }
    return rows;
}

} // namespace rr::rename
