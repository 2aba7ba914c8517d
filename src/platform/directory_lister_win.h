#pragma once
// The directory scan's lister on the Windows file system.

#include "platform/directory_listing.h"

#include <cstdint>
#include <vector>

namespace rr::platform {

class WindowsDirectoryLister : public DirectoryLister {
public:
    bool list(const std::string& directory,
              const std::function<void(const DirectoryEntry&)>& found) override;
    std::optional<FolderId> folderId(const std::string& directory) override;
    void startWalk() override;

private:
    // Which id tells this walk's directories apart: ReFS needs the 128-bit one, which no
    // listing gives, so there every directory is looked at on its own.
    enum class IdKind { kUnknown, kFileIndex, kFullId };
    IdKind ids_ = IdKind::kUnknown;
    // Where listings are read, kept from one directory to the next; 8-byte aligned, as the
    // listing's records are.
    std::vector<std::uint64_t> buffer_;
};

} // namespace rr::platform
