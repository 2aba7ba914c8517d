#include "rename/volume_set.h"

#include <algorithm>
#include <utility>

namespace rr::rename {

namespace {

using archiver::Continuation;
using archiver::Listing;

// Widths past the set's own in which a stray copy of a volume is looked for: part1 beside
// part01 or part001.
constexpr std::size_t kWiderClaims = 2;

// Anything but a clear "not there" may hide a volume.
bool isClaimed(platform::FileOperations& files, const std::string& path) {
    return files.lookUp(path) != platform::PathState::kFree;
}

SetSurvey& fail(SetSurvey& survey, SetFault fault, std::string where, unsigned number) {
    survey.fault = fault;
    survey.where = std::move(where);
    survey.number = number;
    return survey;
}

// The listing of the file in the place of volume `number`: a volume, of that number.
bool isVolumeInPlace(SetSurvey& survey, const Member& volume, unsigned number) {
    const Listing& listing = volume.listing;
    if (!listing.read()) {
        fail(survey, SetFault::kUnreadable, volume.path, number);
        survey.failure = listing.failure;
        return false;
    }
    if (!listing.isVolume) {
        fail(survey, SetFault::kNotInPlace, volume.path, number);
        return false;
    }
    if (listing.volumeNumber <= 0) {
        fail(survey, SetFault::kNumberUnknown, volume.path, number);
        return false;
    }
    if (static_cast<unsigned>(listing.volumeNumber) != number) {
        SetFault fault = number == 1 ? SetFault::kStartsElsewhere : SetFault::kNotInPlace;
        fail(survey, fault, volume.path, number);
        return false;
    }
    return true;
}

// Each volume takes up where the one before it left off.
bool followsOn(SetSurvey& survey, const Member& previous, const Member& volume, unsigned number) {
    if (previous.listing.moreVolumes == false) {
        fail(survey, SetFault::kExtraClaim, volume.path, number);
        return false;
    }
    if (continuesOntoNext(previous.listing) != continuesFromPrevious(volume.listing)) {
        fail(survey, SetFault::kNotInPlace, volume.path, number);
        return false;
    }
    return true;
}

// Archivers of the older naming write no end record: a last volume that does not say another
// follows, and whose last file does not go on, ends the set when no file holds the next
// volume's name (noClaimAfter). A wrong guess costs a rename, never a file.
bool endsTheSet(SetSurvey& survey, const Member& last, unsigned number) {
    if (continuesOntoNext(last.listing) || last.listing.moreVolumes == true) {
        fail(survey, SetFault::kVolumeMissing, volumePath(survey.name, number + 1).value_or(""),
             number + 1);
        return false;
    }
    return true;
}

// No folder (a file would have been taken for a volume) under the number after the last.
bool noClaimAfter(SetSurvey& survey, platform::FileOperations& files, unsigned count) {
    std::optional<std::string> next = volumePath(survey.name, count + 1);
    if (next && isClaimed(files, *next)) {
        fail(survey, SetFault::kExtraClaim, *next, count + 1);
        return false;
    }
    return true;
}

// No file under a volume's number in a width other than the set's, up to the number after
// the last.
bool noClaimInOtherWidths(SetSurvey& survey, platform::FileOperations& files, unsigned count) {
    const VolumeName& name = survey.name;
    if (name.naming != VolumeNaming::kParts) {
        return true;
    }
    for (unsigned number = 1; number <= count + 1; ++number) {
        std::size_t own = std::max(name.width, decimalWidth(number));
        for (std::size_t width = decimalWidth(number); width <= own + kWiderClaims; ++width) {
            if (width == own) {
                continue;
            }
            std::string path = partPathInWidth(name, number, width);
            if (isClaimed(files, path)) {
                fail(survey, SetFault::kExtraClaim, path, number);
                return false;
            }
        }
    }
    return true;
}

} // namespace

bool continuesOntoNext(const Listing& listing) {
    return std::any_of(listing.entries.begin(), listing.entries.end(), [](const auto& entry) {
        return entry.continuation == Continuation::kOntoNext ||
               entry.continuation == Continuation::kBoth;
    });
}

bool continuesFromPrevious(const Listing& listing) {
    return std::any_of(listing.entries.begin(), listing.entries.end(), [](const auto& entry) {
        return entry.continuation == Continuation::kFromPrevious ||
               entry.continuation == Continuation::kBoth;
    });
}

SetSurvey surveySet(const VolumeName& name, Member first, platform::FileOperations& files,
                    const std::function<std::optional<Member>(const std::string&)>& look) {
    SetSurvey survey;
    survey.name = name;
    survey.members.push_back(first.path);
    if (!isVolumeInPlace(survey, first, 1)) {
        return survey;
    }
    std::vector<Member> volumes;
    volumes.push_back(std::move(first));
    for (unsigned number = 2;; ++number) {
        std::optional<std::string> path = volumePath(name, number);
        if (!path) {
            break;
        }
        std::optional<Member> found = look(*path);
        if (!found) {
            break;
        }
        Member volume = std::move(*found);
        if (volume.listing.isVolume) {
            survey.members.push_back(volume.path);
        }
        if (!isVolumeInPlace(survey, volume, number) ||
            !followsOn(survey, volumes.back(), volume, number)) {
            return survey;
        }
        volumes.push_back(std::move(volume));
    }
    auto count = static_cast<unsigned>(volumes.size());
    if (!endsTheSet(survey, volumes.back(), count) || !noClaimAfter(survey, files, count) ||
        !noClaimInOtherWidths(survey, files, count)) {
        return survey;
    }
    survey.volumes = std::move(volumes);
    return survey;
}

SetSurvey surveyFromLaterVolume(const VolumeName& name, const std::string& path,
                                platform::FileOperations& files) {
    SetSurvey survey;
    survey.name = name;
    // The first volume may be written in another width than this one: part1 beside part02.
    if (name.naming == VolumeNaming::kParts) {
        for (std::size_t width = 1; width <= name.width + kWiderClaims; ++width) {
            std::string firstPath = partPathInWidth(name, 1, width);
            if (isClaimed(files, firstPath)) {
                survey.where = std::move(firstPath);
                return survey;
            }
        }
    } else if (std::optional<std::string> firstPath = volumePath(name, 1);
               firstPath && isClaimed(files, *firstPath)) {
        survey.where = std::move(*firstPath);
        return survey;
    }
    return fail(survey, SetFault::kFirstMissing, path, name.number);
}

} // namespace rr::rename
