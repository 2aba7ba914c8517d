#pragma once
// What the renaming loop does with a volume: a set is acted on as a whole when the loop
// reaches its first volume, renamed after the first usable matching entry of any of its
// volumes, and left whole under its old names whenever it cannot all be renamed. The rows of
// its other volumes are passed over, as their files went with the set.

#include "archiver/archive_lister.h"
#include "archiver/listing.h"
#include "rename/file_operations.h"
#include "rename/move_together.h"
#include "rename/outcome.h"
#include "rename/volume_set.h"

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace rr::rename {

// Whether the file under a new name is a copy of the volume that would take the name.
enum class HolderKin { kDuplicate, kDifferent, kInDoubt };

struct SetAction {
    Outcome outcome = Outcome::kPassedOver;
    SetFault fault = SetFault::kNone;                                   // kSetNotWhole
    archiver::ListingFailure failure = archiver::ListingFailure::kNone; // kUnreadable volume
    // The file the outcome concerns, beside the row's own path: the missing, misplaced or
    // locked volume, or the holder of a new name.
    std::string where;
    // The volume's number that `where` names, or the listing's number for kStartsElsewhere.
    unsigned number = 0;
    std::size_t volumeCount = 0;
    std::string newFirstName; // kRenamed: the first volume's new file name
    // Volumes that a failed rename left under their new name: each gets a row of its own.
    std::vector<Move> stranded;
};

class VolumeSets {
public:
    // The new archive name ("setup.rar") that the first usable matching entry gives, and
    // whether any entry matched at all.
    struct NameSearch {
        std::optional<std::string> name;
        bool anyMatched = false;
    };
    // `firstVolumePath` names the set's folder, where the new names will stand.
    using NameFinder = std::function<NameSearch(const std::string& firstVolumePath,
                                                const archiver::Listing& entriesInOrder)>;
    using HolderJudge =
        std::function<HolderKin(const SetVolume& volume, const std::string& holderPath)>;

    VolumeSets(FileOperations& files, archiver::ArchiveLister& lister, NameFinder findName,
               HolderJudge judgeHolder);

    // True for the row of a volume whose set was already dealt with: nothing more to do.
    bool isDealtWith(const std::string& path) const;

    // Acts on the volume under `path`, listed as `listing` while it had the stamp `before`.
    SetAction actOn(const std::string& path, const FileStamp& before, archiver::Listing listing);

private:
    SetAction actOnSet(SetSurvey& survey);
    SetAction renameSet(SetSurvey& survey, const std::vector<Move>& moves);
    SetAction recycleDuplicates(SetSurvey& survey, const std::vector<Move>& moves);
    void remember(const std::vector<std::string>& paths);

    FileOperations& files_;
    archiver::ArchiveLister& lister_;
    NameFinder findName_;
    HolderJudge judgeHolder_;
    // Folded paths of the volumes already dealt with, and the sets already told to lack
    // their first volume.
    std::set<std::string> dealtWith_;
    std::set<std::string> toldFirstMissing_;
};

} // namespace rr::rename
