#include "rename/duplicate_rule.h"

#include <optional>

namespace rr::rename {

bool isDamaged(const archiver::Listing& listing) {
    return listing.failure == archiver::ListingFailure::kDamaged ||
           listing.endedWith == archiver::ListingFailure::kDamaged;
}

platform::HolderCheck judgeHolder(const Member& archive, const std::string& holderPath,
                                  platform::FileOperations& files, Inspection& looks) {
    platform::HolderCheck check = files.checkHolder(archive.path, archive.stamp, holderPath);
    if (check.kind != platform::HolderKind::kDifferent) {
        return check;
    }
    std::optional<Member> holder = looks.look(holderPath);
    if (holder && isDamaged(holder->listing)) {
        check.kind = platform::HolderKind::kDamagedArchive;
    }
    return check;
}

} // namespace rr::rename
