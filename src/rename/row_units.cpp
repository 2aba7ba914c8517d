/*
 * Sorts each row's listed archive into the unit the decision acts on, and keeps the run-wide
 * memory that lets a volume set be handled once. form sorts a row: a plain archive is its own
 * unit, a first volume surveys its set and records the member paths in dealtWith_ and the set key
 * in told_, and a later volume is either silent, told as a fault, or parked in waiting_. After the
 * last row, leftOver reports the parked sets that no first volume ever took.
 */
#include "rename/row_units.h"

#include "platform/cp936_text.h"
#include "rename/volume_name.h"
#include "rename/volume_set.h"

#include <algorithm>
#include <utility>

namespace rr::rename {

namespace {

std::string folded(const std::string& path) {
    return cp936::asciiLower(path);
}

// One key per set in a folder, whichever of its volumes names it.
std::string setKey(const VolumeName& name) {
    // The number is left out of the key, so volumes that differ only in number, or in ASCII case,
    // share one key.
    return folded(name.directory + name.stem + name.partWord + name.extension);
}

Verdict notWhole(const SetSurvey& survey) {
    Verdict verdict = concerning(Outcome::kSetNotWhole, survey.where, survey.number);
    verdict.fault = survey.fault;
    verdict.failure = survey.failure;
    return verdict;
}

RowUnits::Formed told(Verdict verdict) {
    return {std::nullopt, std::move(verdict)};
}

} // namespace

RowUnits::RowUnits(FileOperations& files, Inspection& looks) : files_(files), looks_(looks) {}

bool RowUnits::isDealtWith(const std::string& path) const {
    return dealtWith_.count(folded(path)) != 0;
}

void RowUnits::remember(const std::vector<std::string>& paths) {
    for (const std::string& path : paths) {
        dealtWith_.insert(folded(path));
    }
}

RowUnits::Formed RowUnits::form(Member row) {
    std::optional<VolumeName> name =
        row.listing.isVolume ? parseVolumeName(row.path) : std::optional<VolumeName>();
    // A volume listing whose path gives no volume name is taken as a single archive.
    if (!name) {
        ArchiveUnit unit;
        unit.members.push_back(std::move(row));
        return {std::move(unit), Verdict()};
    }
    if (name->number != 1) {
        return fromLaterVolume(*name, row.path);
    }
    return fromFirstVolume(*name, std::move(row));
}

RowUnits::Formed RowUnits::fromLaterVolume(const VolumeName& name, const std::string& path) {
    SetSurvey survey = surveyFromLaterVolume(name, path, files_);
    const std::string key = setKey(name);
    // Once the set is told of, this volume adds no row of its own.
    if (told_.count(key) != 0) {
        return told(Outcome::kDealtWith);
    }
    if (survey.fault != SetFault::kNone) {
        // Recording the key keeps the set's other volumes, and leftOver, silent about this fault.
        told_.insert(key);
        return told(notWhole(survey));
    }
    // Its first volume is here, in a row still to come or passed already: whether that row
    // takes the set is known only at the end.
    const bool known = std::any_of(waiting_.begin(), waiting_.end(),
                                   [&](const Waiting& w) { return w.key == key; });
    if (!known) {
        // Only the first later volume met for a set is parked; its path is the row where
        // leftOver's verdict will appear.
        waiting_.push_back({key, path, name.number, survey.where});
    }
    return told(Outcome::kDealtWith);
}

RowUnits::Formed RowUnits::fromFirstVolume(const VolumeName& name, Member first) {
    // Read before `first` is moved into the survey; a kStartsElsewhere row gives this listed
    // number, not the name's 1.
    const int listedNumber = first.listing.volumeNumber;
    SetSurvey survey = surveySet(name, std::move(first), files_,
                                 [this](const std::string& path) { return looks_.look(path); });
    // Remembered even on a fault, so the set's later rows are skipped by isDealtWith rather than
    // told again.
    remember(survey.members);
    told_.insert(setKey(name));
    if (survey.fault == SetFault::kStartsElsewhere) {
        Verdict verdict = notWhole(survey);
        verdict.number = static_cast<unsigned>(listedNumber);
        return told(std::move(verdict));
    }
    if (survey.fault != SetFault::kNone) {
        return told(notWhole(survey));
    }
    ArchiveUnit unit;
    unit.members = std::move(survey.volumes);
    unit.volumes = name;
    return {std::move(unit), Verdict()};
}

std::vector<std::pair<Verdict, std::string>> RowUnits::leftOver() {
    std::vector<std::pair<Verdict, std::string>> rows;
    for (const Waiting& waiting : waiting_) {
        // Taken, or told of, at its first volume.
        if (isDealtWith(waiting.path) || told_.count(waiting.key) != 0) {
            continue;
        }
        // kFirstNotInSet stays when the first volume's path is a file or its state is unknown.
        SetFault fault = SetFault::kFirstNotInSet;
        switch (files_.lookUp(waiting.firstPath)) {
        case PathState::kFree:
            fault = SetFault::kFirstMissing;
            break;
        case PathState::kDirectory:
            fault = SetFault::kFirstIsFolder;
            break;
        case PathState::kFile:
        case PathState::kUnknown:
            break;
        }
        Verdict verdict = concerning(Outcome::kSetNotWhole, waiting.firstPath, 1);
        verdict.fault = fault;
        rows.emplace_back(std::move(verdict), waiting.path);
    }
    return rows;
}

} // namespace rr::rename
