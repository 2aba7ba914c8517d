#pragma once
// The renaming loop's file operations on the Windows file system.

#include "rename/file_operations.h"

#include <optional>
#include <string>

namespace rr::platform {

class WindowsFileOperations : public rename::FileOperations {
public:
    std::optional<rename::FileStamp> stamp(const std::string& path) override;
    rename::PathState lookUp(const std::string& path) override;
    rename::HolderCheck checkHolder(const std::string& archive,
                                    const rename::FileStamp& archiveStamp,
                                    const std::string& holder) override;
    bool rename(const std::string& from, const std::string& to) override;
    bool recycle(const std::string& path) override;
};

// The full path the file system makes of `path` (relative to the current directory and
// drive, "/" as "\", "." and ".." resolved); nothing when it makes none.
std::optional<std::string> fullPathOf(const std::string& path);

} // namespace rr::platform
