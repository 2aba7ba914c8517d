#pragma once
// The directory scan's lister on the Windows file system.

#include "rename/directory_scan.h"
#include "rename/folder_identity.h"

namespace rr::platform {

class WindowsDirectoryLister : public rename::DirectoryLister {
public:
    bool list(const std::string& directory,
              const std::function<void(const rename::DirectoryEntry&)>& found) override;
    bool firstVisit(const std::string& directory) override;
    void startWalk() override;

private:
    // Which id tells this walk's directories apart: ReFS needs the 128-bit one.
    enum class IdKind { kUnknown, kFileIndex, kFullId };
    IdKind ids_ = IdKind::kUnknown;
    // The directories listed in this walk.
    rename::VisitedFolders visited_;
};

} // namespace rr::platform
