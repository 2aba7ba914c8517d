#include "rename/volume_set.h"

#include "rename/new_name.h"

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
bool isClaimed(FileOperations& files, const std::string& path) {
    return files.lookUp(path) != PathState::kFree;
}

SetSurvey& fail(SetSurvey& survey, SetFault fault, std::string where, unsigned number) {
    survey.fault = fault;
    survey.where = std::move(where);
    survey.number = number;
    return survey;
}

// The listing of the file in the place of volume `number`: a volume, of that number.
bool isVolumeInPlace(SetSurvey& survey, const SetVolume& volume, unsigned number) {
    const Listing& listing = volume.listing;
    if (listing.result == archiver::kNoListing) {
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
bool followsOn(SetSurvey& survey, const SetVolume& previous, const SetVolume& volume,
               unsigned number) {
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

bool endsTheSet(SetSurvey& survey, const SetVolume& last, unsigned number) {
    if (continuesOntoNext(last.listing) || last.listing.moreVolumes == true) {
        fail(survey, SetFault::kVolumeMissing, volumePath(survey.name, number + 1).value_or(""),
             number + 1);
        return false;
    }
    if (!last.listing.moreVolumes.has_value()) {
        fail(survey, SetFault::kEndUnproved, last.path, number);
        return false;
    }
    return true;
}

// No folder (a file would have been taken for a volume) under the number after the last.
bool noClaimAfter(SetSurvey& survey, FileOperations& files, unsigned count) {
    std::optional<std::string> next = volumePath(survey.name, count + 1);
    if (next && isClaimed(files, *next)) {
        fail(survey, SetFault::kExtraClaim, *next, count + 1);
        return false;
    }
    return true;
}

// No file under a volume's number in a width other than the set's, up to the number after
// the last.
bool noClaimInOtherWidths(SetSurvey& survey, FileOperations& files, unsigned count) {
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

std::optional<std::vector<Move>> renamingMoves(const SetSurvey& survey, std::string_view newStem) {
    std::vector<Move> moves;
    for (std::size_t i = 0; i < survey.volumes.size(); ++i) {
        const SetVolume& volume = survey.volumes[i];
        std::optional<std::string> name =
            volumeFileName(survey.name, static_cast<unsigned>(i + 1), newStem);
        if (!name || !isPlainFileName(*name) ||
            survey.name.directory.size() + name->size() >= kMaxPath) {
            return std::nullopt;
        }
        moves.push_back({volume.path, survey.name.directory + *name, volume.stamp});
    }
    return moves;
}

SetSurvey surveySet(const VolumeName& name, SetVolume first, FileOperations& files,
                    archiver::ArchiveLister& lister) {
    SetSurvey survey;
    survey.name = name;
    survey.members.push_back(first.path);
    if (!isVolumeInPlace(survey, first, 1)) {
        return survey;
    }
    std::vector<SetVolume> volumes;
    volumes.push_back(std::move(first));
    for (unsigned number = 2;; ++number) {
        std::optional<std::string> path = volumePath(name, number);
        if (!path) {
            break;
        }
        std::optional<FileStamp> stamp = files.stamp(*path);
        if (!stamp) {
            break;
        }
        SetVolume volume{*path, *stamp, lister.list(*path)};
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
                                FileOperations& files) {
    SetSurvey survey;
    survey.name = name;
    // The first volume may be written in another width than this one: part1 beside part02.
    if (name.naming == VolumeNaming::kParts) {
        for (std::size_t width = 1; width <= name.width + kWiderClaims; ++width) {
            if (isClaimed(files, partPathInWidth(name, 1, width))) {
                return survey;
            }
        }
    } else if (std::optional<std::string> firstPath = volumePath(name, 1);
               firstPath && isClaimed(files, *firstPath)) {
        return survey;
    }
    return fail(survey, SetFault::kFirstMissing, path, name.number);
}

} // namespace rr::rename
