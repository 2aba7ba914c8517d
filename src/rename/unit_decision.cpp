#include "rename/unit_decision.h"

#include "rename/duplicate_rule.h"
#include "rename/move_together.h"
#include "rename/new_name.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace rr::rename {

namespace {

// Every member's entries, in order: a set's matching file often starts in a later volume.
std::vector<const archiver::ListedEntry*> entriesInOrder(const ArchiveUnit& unit) {
    std::vector<const archiver::ListedEntry*> entries;
    for (const Member& member : unit.members) {
        for (const archiver::ListedEntry& entry : member.listing.entries) {
            entries.push_back(&entry);
        }
    }
    return entries;
}

// The moves that give each member its new name, a set's volumes keeping their numbering.
// Nothing when a name is no plain file name or too long a path.
std::optional<std::vector<Move>> movesTo(const ArchiveUnit& unit, const std::string& directory,
                                         const std::string& newName) {
    if (!unit.volumes) {
        const Member& only = unit.members.front();
        return std::vector<Move>{{only.path, directory + newName, only.stamp}};
    }
    const std::string_view stem(newName.data(), newName.size() - kArchiveExtension.size());
    std::vector<Move> moves;
    for (std::size_t i = 0; i < unit.members.size(); ++i) {
        const Member& volume = unit.members[i];
        std::optional<std::string> name =
            volumeFileName(*unit.volumes, static_cast<unsigned>(i + 1), stem);
        if (!name || !isPlainFileName(*name) || directory.size() + name->size() >= kMaxPath) {
            return std::nullopt;
        }
        moves.push_back({volume.path, directory + *name, volume.stamp});
    }
    return moves;
}

Verdict unusable(NameProblem problem) {
    Verdict verdict(Outcome::kNameUnusable);
    verdict.nameProblem = problem;
    return verdict;
}

Verdict taken(HolderKind holder, const std::string& where, std::size_t index) {
    const bool proved = holder == HolderKind::kDifferent || holder == HolderKind::kDamagedArchive ||
                        holder == HolderKind::kFolder || holder == HolderKind::kLink;
    Verdict verdict = concerning(proved ? Outcome::kTakenByDifferent : Outcome::kTakenInDoubt,
                                 where, static_cast<unsigned>(index + 1));
    verdict.holder = holder;
    return verdict;
}

// What a holder that is no copy makes of the unit's row.
Verdict notACopy(HolderKind holder, const std::string& where, std::size_t index) {
    if (holder == HolderKind::kArchiveChanged) {
        return Verdict(Outcome::kChanged);
    }
    return taken(holder, where, index);
}

Verdict renameAll(const std::vector<Move>& moves, const std::string& directory,
                  FileOperations& files) {
    MovesOutcome moved = moveTogether(files, moves);
    switch (moved.result) {
    case MovesResult::kDone: {
        Verdict verdict(Outcome::kRenamed);
        verdict.newName = moves.front().to.substr(directory.size());
        return verdict;
    }
    case MovesResult::kChanged:
        return Verdict(Outcome::kChanged);
    case MovesResult::kRefused:
        break;
    }
    Verdict verdict = concerning(Outcome::kRenameRefused, moves[moved.failedAt].from,
                                 static_cast<unsigned>(moved.failedAt + 1));
    for (std::size_t i = 0; i < moved.failedAt; ++i) {
        const bool stranded =
            std::any_of(moved.stranded.begin(), moved.stranded.end(),
                        [&](const Move& move) { return move.from == moves[i].from; });
        if (!stranded) {
            verdict.movedBack.push_back(moves[i].from);
        }
    }
    verdict.stranded = std::move(moved.stranded);
    return verdict;
}

// Every new name holds something: the unit goes only when each holds a copy of its member,
// and every copy stays held, unchanged, until the last member is in the Recycle Bin.
Verdict deleteAsCopies(const ArchiveUnit& unit, const std::vector<Move>& moves,
                       FileOperations& files, Inspection& looks) {
    std::vector<std::unique_ptr<HeldCopy>> copies;
    copies.reserve(moves.size());
    for (std::size_t i = 0; i < moves.size(); ++i) {
        HolderCheck check = judgeHolder(unit.members[i], moves[i].to, files, looks);
        if (check.kind != HolderKind::kCopy) {
            return notACopy(check.kind, moves[i].to, i);
        }
        copies.push_back(std::move(check.hold));
    }
    for (const Member& member : unit.members) {
        if (!looks.isUnchanged(member)) {
            return Verdict(Outcome::kChanged);
        }
    }
    for (std::size_t i = 0; i < moves.size(); ++i) {
        if (files.recycle(moves[i].from) && files.lookUp(moves[i].from) == PathState::kFree) {
            continue;
        }
        Verdict verdict =
            concerning(Outcome::kDuplicateNotDeleted, moves[i].from, static_cast<unsigned>(i + 1));
        for (std::size_t j = 0; j < moves.size(); ++j) {
            (j < i ? verdict.deleted : verdict.left).push_back(moves[j].from);
        }
        return verdict;
    }
    return Verdict(Outcome::kDeletedDuplicate);
}

Verdict act(const ArchiveUnit& unit, const std::string& suffixTest, FileOperations& files,
            Inspection& looks) {
    const std::string directory = directoryOf(unit.members.front().path);
    NameSearch search = findNewName(entriesInOrder(unit), directory, suffixTest);
    if (!search.name) {
        return search.anyMatched ? unusable(search.problem) : Outcome::kNoMatch;
    }
    std::optional<std::vector<Move>> moves = movesTo(unit, directory, *search.name);
    if (!moves) {
        return unusable(NameProblem::kTooLong);
    }
    // The new name may be another name of the archive itself (another letter case, its short
    // name): never delete an archive because of itself.
    std::optional<FileStamp> holder = files.stamp(moves->front().to);
    if (holder && holder->sameFileAs(moves->front().stamp)) {
        return Outcome::kAlreadyNamed;
    }
    std::vector<std::size_t> takenAt;
    for (std::size_t i = 0; i < moves->size(); ++i) {
        if (files.lookUp((*moves)[i].to) != PathState::kFree) {
            takenAt.push_back(i);
        }
    }
    if (takenAt.empty()) {
        return renameAll(*moves, directory, files);
    }
    if (takenAt.size() == moves->size()) {
        return deleteAsCopies(unit, *moves, files, looks);
    }
    // Some names free and some taken: a copy of part of a set proves nothing of the rest.
    const std::size_t first = takenAt.front();
    HolderCheck check = judgeHolder(unit.members[first], (*moves)[first].to, files, looks);
    HolderKind kind = check.kind == HolderKind::kCopy ? HolderKind::kUnreadable : check.kind;
    return notACopy(kind, (*moves)[first].to, first);
}

} // namespace

Verdict decide(const ArchiveUnit& unit, const std::string& suffixTest, FileOperations& files,
               Inspection& looks) {
    Verdict verdict = act(unit, suffixTest, files, looks);
    verdict.unitSize = unit.members.size();
    verdict.damaged = std::any_of(unit.members.begin(), unit.members.end(),
                                  [](const Member& m) { return isDamaged(m.listing); });
    return verdict;
}

} // namespace rr::rename
