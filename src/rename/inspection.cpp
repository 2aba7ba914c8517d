/*
 * Stamps a path before listing it, taking the listing from ListingAhead when one was made of that
 * file under the same stamp, and from the archiver otherwise. since() stamps a member's path again
 * to tell whether it is still the file that was listed.
 */
#include "rename/inspection.h"

#include <utility>

namespace rr::rename {

Inspection::Inspection(platform::FileOperations& files, archiver::ArchiveLister& lister,
                       ListingAhead* ahead)
    : files_(files), lister_(lister), ahead_(ahead) {}

std::optional<Member> Inspection::look(const std::string& path) {
    std::optional<platform::FileStamp> stamp = files_.stamp(path);
    if (!stamp) {
        return std::nullopt;
    }
    return Member{path, *stamp, list(path, *stamp)};
}

std::optional<Member> Inspection::lookAt(ListedAhead found) {
    if (!found.lookedAt) {
        return look(found.path);
    }
    // A listing is made whenever a stamp is taken; a listing that threw is thrown by take().
    if (!found.stamp || !found.listing) {
        return std::nullopt;
    }
    return Member{std::move(found.path), *found.stamp, std::move(*found.listing)};
}

Inspection::Since Inspection::since(const Member& member) {
    std::optional<platform::FileStamp> now = files_.stamp(member.path);
    if (!now) {
        return Since::kGone;
    }
    // Whole stamps are compared: the same file with a new size or write time, or another file
    // under the path, counts as changed.
    return *now == member.stamp ? Since::kUnchanged : Since::kChanged;
}

archiver::Listing Inspection::list(const std::string& path, const platform::FileStamp& stamp) {
    if (ahead_ != nullptr) {
        if (std::optional<archiver::Listing> listing = ahead_->listedAhead(path, stamp)) {
            return std::move(*listing);
        }
    }
    return lister_.list(path);
}

} // namespace rr::rename
