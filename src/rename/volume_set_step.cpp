/*
 * Decides what the renaming loop does with one archive row that is a volume. actOn surveys the
 * whole set from its first volume, remembers every file taken for a volume so those rows are
 * passed over later, and hands a whole set to actOnSet. actOnSet finds the new name from all
 * entries and builds the moves. It then renames the set when every new name is free, recycles the
 * set when every new name holds a duplicate, and otherwise leaves the set as it is. dealtWith_ and
 * toldFirstMissing_ are kept across calls, so one VolumeSets must serve the whole run.
 */
#include "rename/volume_set_step.h"

#include "platform/cp936_text.h"
#include "rename/new_name.h"
#include "rename/volume_name.h"

#include <utility>

namespace rr::rename {

namespace {

// Folds only one-byte ASCII letters, so paths that differ only in ASCII case map to one key, while
// two-byte characters stay as they are.
std::string folded(const std::string& path) {
    return cp936::asciiLower(path);
}

// One key per set in a folder, whichever of its volumes names it.
std::string setKey(const VolumeName& name) {
    // Leaves out the volume number and its width, so every volume of one set in one folder gives
    // the same key.
    return folded(name.directory + name.stem + name.partWord + name.extension);
}

SetAction outcome(Outcome what, std::string where = {}, unsigned number = 0) {
    SetAction action;
    action.outcome = what;
    action.where = std::move(where);
    action.number = number;
    return action;
}

SetAction notWhole(const SetSurvey& survey) {
    SetAction action = outcome(Outcome::kSetNotWhole, survey.where, survey.number);
    action.fault = survey.fault;
    action.failure = survey.failure;
    return action;
}

// Every volume's entries, in set order: a matching file often starts in a later volume.
archiver::Listing entriesInOrder(const SetSurvey& survey) {
    // Copies the first listing whole, keeping its other fields, and appends the entries of the
    // later volumes. result is then set to the total entry count.
    archiver::Listing all = survey.volumes.front().listing;
    for (std::size_t i = 1; i < survey.volumes.size(); ++i) {
        const auto& entries = survey.volumes[i].listing.entries;
        all.entries.insert(all.entries.end(), entries.begin(), entries.end());
    }
    all.result = static_cast<int>(all.entries.size());
    return all;
}

} // namespace

VolumeSets::VolumeSets(FileOperations& files, archiver::ArchiveLister& lister, NameFinder findName,
                       HolderJudge judgeHolder)
    : files_(files), lister_(lister), findName_(std::move(findName)),
      judgeHolder_(std::move(judgeHolder)) {}

bool VolumeSets::isDealtWith(const std::string& path) const {
    return dealtWith_.count(folded(path)) != 0;
}

void VolumeSets::remember(const std::vector<std::string>& paths) {
    for (const std::string& path : paths) {
        dealtWith_.insert(folded(path));
    }
}

SetAction VolumeSets::actOn(const std::string& path, const FileStamp& before,
                            archiver::Listing listing) {
    // A path that is no volume name gives the default action, kPassedOver.
    std::optional<VolumeName> name = parseVolumeName(path);
    if (!name) {
        return {};
    }
    if (name->number != 1) {
        SetSurvey survey = surveyFromLaterVolume(*name, path, files_);
        // When the first volume is found, its own row will deal with the set, so nothing is told
        // here. When it is missing, the fault is told only for the first later volume of that set
        // key; insert returns false on every later one.
        if (survey.fault == SetFault::kNone || !toldFirstMissing_.insert(setKey(*name)).second) {
            return {};
        }
        return notWhole(survey);
    }
    // Read before the listing is moved into the first member.
    const int listedNumber = listing.volumeNumber;
    SetSurvey survey = surveySet(*name, {path, before, std::move(listing)}, files_, lister_);
    // Runs before the fault is looked at, so the rows of volumes in a failed set are passed over
    // as well.
    remember(survey.members);
    // For this fault the row shows the number the listing gives, not 1.
    if (survey.fault == SetFault::kStartsElsewhere) {
        SetAction action = notWhole(survey);
        action.number = static_cast<unsigned>(listedNumber);
        return action;
    }
    if (survey.fault != SetFault::kNone) {
        return notWhole(survey);
    }
    return actOnSet(survey);
}

SetAction VolumeSets::actOnSet(SetSurvey& survey) {
    NameSearch search = findName_(survey.volumes.front().path, entriesInOrder(survey));
    if (!search.name) {
        return outcome(search.anyMatched ? Outcome::kNameUnusable : Outcome::kNoMatch);
    }
    // Cuts the archive extension's byte count off the end of the name; "setup.rar" with a
    // four-byte extension gives "setup".
    std::string stem = search.name->substr(0, search.name->size() - kArchiveExtension.size());
    std::optional<std::vector<Move>> moves = renamingMoves(survey, stem);
    if (!moves) {
        return outcome(Outcome::kNameUnusable);
    }
    // A new name that is another name of the volume itself (another letter case): the set
    // already bears its names, and no volume is ever deleted because of itself.
    std::optional<FileStamp> holder = files_.stamp(moves->front().to);
    // Only the first volume is compared. If its new name reaches the very file, the set is taken
    // to bear its names already.
    if (holder && holder->sameFileAs(moves->front().stamp)) {
        return outcome(Outcome::kAlreadyNamed);
    }
    std::size_t taken = 0;
    std::size_t firstTaken = 0;
    // Walks backwards so that firstTaken ends at the lowest taken index. With names 1 and 3 of
    // 0..3 taken, taken is 2 and firstTaken is 1.
    for (std::size_t i = moves->size(); i-- > 0;) {
        if (files_.lookUp((*moves)[i].to) != PathState::kFree) {
            ++taken;
            firstTaken = i;
        }
    }
    if (taken == 0) {
        return renameSet(survey, *moves);
    }
    if (taken == moves->size()) {
        return recycleDuplicates(survey, *moves);
    }
    // Some names free and some taken: a copy of part of the set proves nothing of the rest.
    const Move& move = (*moves)[firstTaken];
    // Only the holder of the first taken name is judged. The number is one-based, so index 1 shows
    // as volume 2.
    HolderKin kin = judgeHolder_(survey.volumes[firstTaken], move.to);
    return outcome(kin == HolderKin::kDifferent ? Outcome::kTakenByDifferent
                                                : Outcome::kTakenInDoubt,
                   move.to, static_cast<unsigned>(firstTaken + 1));
}

SetAction VolumeSets::renameSet(SetSurvey& survey, const std::vector<Move>& moves) {
    MovesOutcome moved = moveTogether(files_, moves);
    switch (moved.result) {
    case MovesResult::kDone: {
        SetAction action = outcome(Outcome::kRenamed);
        action.volumeCount = moves.size();
        action.newFirstName = moves.front().to.substr(survey.name.directory.size());
        return action;
    }
    // The files changed under the run; the empty action passes the row over.
    case MovesResult::kChanged:
        return {};
    case MovesResult::kRefused:
        break;
    }
    // failedAt indexes moves, and the stranded moves come with the action for their rows.
    SetAction action = outcome(Outcome::kRenameRefused, moves[moved.failedAt].from,
                               static_cast<unsigned>(moved.failedAt + 1));
    action.stranded = std::move(moved.stranded);
    return action;
}

SetAction VolumeSets::recycleDuplicates(SetSurvey& survey, const std::vector<Move>& moves) {
    std::vector<FileStamp> holders;
    for (std::size_t i = 0; i < moves.size(); ++i) {
        std::optional<FileStamp> holder = files_.stamp(moves[i].to);
        // A holder whose stamp cannot be read counts as different.
        HolderKin kin =
            holder ? judgeHolder_(survey.volumes[i], moves[i].to) : HolderKin::kDifferent;
        if (kin != HolderKin::kDuplicate) {
            return outcome(kin == HolderKin::kDifferent ? Outcome::kTakenByDifferent
                                                        : Outcome::kTakenInDoubt,
                           moves[i].to, static_cast<unsigned>(i + 1));
        }
        holders.push_back(*holder);
    }
    // Every copy must still be the file that was compared: the copies are what keep the
    // set's content once it is gone.
    for (std::size_t i = 0; i < moves.size(); ++i) {
        std::optional<FileStamp> volume = files_.stamp(moves[i].from);
        std::optional<FileStamp> holder = files_.stamp(moves[i].to);
        if (!volume || *volume != moves[i].stamp || !holder || *holder != holders[i]) {
            return outcome(Outcome::kTakenInDoubt, moves[i].to, static_cast<unsigned>(i + 1));
        }
    }
    for (std::size_t i = 0; i < moves.size(); ++i) {
        // A recycle that reports success still has to leave the path free. At the first failure
        // the volumes before it are already gone, and the row names the one that stayed.
        if (!files_.recycle(moves[i].from) || files_.lookUp(moves[i].from) != PathState::kFree) {
            return outcome(Outcome::kDuplicateNotDeleted, moves[i].from,
                           static_cast<unsigned>(i + 1));
        }
    }
    SetAction action = outcome(Outcome::kDeletedDuplicate);
    action.volumeCount = moves.size();
    return action;
}

} // namespace rr::rename
