/*
 * Trusts the file system's byte comparison first, and lists the holder only when it holds other
 * bytes, so that a damaged one can be marked.
 */
#include "rename/duplicate_rule.h"

#include <optional>

namespace rr::rename {

bool isDamaged(const archiver::Listing& listing) {
    return listing.failure == archiver::ListingFailure::kDamaged ||
           listing.endedWith == archiver::ListingFailure::kDamaged;
}

HolderCheck judgeHolder(const Member& archive, const std::string& holderPath, FileOperations& files,
                        Inspection& looks) {
    HolderCheck check = files.checkHolder(archive.path, archive.stamp, holderPath);
    if (check.kind != HolderKind::kDifferent) {
        return check;
    }
    // A holder that is gone or no longer a plain file gives no member and stays kDifferent.
    std::optional<Member> holder = looks.look(holderPath);
    if (holder && isDamaged(holder->listing)) {
        check.kind = HolderKind::kDamagedArchive;
    }
    return check;
}

} // namespace rr::rename
