#pragma once
// Finding the volumes of a set in their folder and proving the set whole. The archiver finds
// a set's next volumes by the first one's name, so a set is renamed only as a whole, and only
// when every volume from the first to the last is there, each is the volume its name says,
// the last one says it is the last, and no other file claims a place in the numbering.

#include "archiver/listing.h"
#include "rename/archive_unit.h"
#include "rename/file_operations.h"
#include "rename/move_together.h"
#include "rename/volume_name.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rr::rename {

// Why a set cannot be taken as a whole; each is a reason to leave every volume as it is.
enum class SetFault {
    kNone,
    kNumberUnknown,   // a volume's listing gives no volume number
    kStartsElsewhere, // the first volume by name says it is a later volume of its set
    kFirstMissing,    // a later volume whose set has no first volume here
    kFirstIsFolder,   // a later volume whose first volume's name is a folder's
    kFirstNotInSet,   // a later volume whose first volume's name holds another file
    kVolumeMissing,   // a volume the set needs is not there
    kUnreadable,      // a volume's listing could not be read
    kNotInPlace,      // a file under a volume's name is not that volume of this set
    kExtraClaim,      // another file claims a place: past the last volume, or in another width
};

struct SetSurvey {
    SetFault fault = SetFault::kNone;
    // The file the fault concerns (for kVolumeMissing the missing volume's path).
    std::string where;
    // The missing or misplaced volume's number, where the fault concerns one.
    unsigned number = 0;
    archiver::ListingFailure failure = archiver::ListingFailure::kNone; // kUnreadable
    VolumeName name;
    // The whole set in order when there is no fault.
    std::vector<Member> volumes;
    // Every file that was taken for a volume of this set, whatever the verdict, so that the
    // run tells the set's fate once and passes over the rows of its other volumes.
    std::vector<std::string> members;
};

// Looks at each further volume of the set whose first volume by name is `first`, already
// looked at, once: `look` gives a volume's member, nothing when no file is under its path.
SetSurvey surveySet(const VolumeName& name, Member first, FileOperations& files,
                    const std::function<std::optional<Member>(const std::string&)>& look);

// For a later volume (by name and listing): whether its set's first volume is here, in any
// width. The survey holds kFirstMissing when it is not; otherwise no fault, and `where` names
// the file under the first volume's name, which is to deal with the set.
SetSurvey surveyFromLaterVolume(const VolumeName& name, const std::string& path,
                                FileOperations& files);

// What a listing says of where its volume stands in the set.
bool continuesOntoNext(const archiver::Listing& listing);
bool continuesFromPrevious(const archiver::Listing& listing);

} // namespace rr::rename
