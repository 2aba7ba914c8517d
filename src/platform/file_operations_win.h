#pragma once
// The renaming loop's file operations on the Windows file system.

#include "platform/file_operations.h"

#include <optional>
#include <string>

namespace rr::platform {

class WindowsFileOperations : public FileOperations {
public:
    std::optional<FileStamp> stamp(const std::string& path) override;
    PathState lookUp(const std::string& path) override;
    HolderCheck checkHolder(const std::string& archive, const FileStamp& archiveStamp,
                            const std::string& holder) override;
    bool rename(const std::string& from, const std::string& to) override;
    bool recycle(const std::string& path) override;
};

// The full path the file system makes of `path` (relative to the current directory and
// drive, "/" as "\", "." and ".." resolved); nothing when it makes none.
std::optional<std::string> fullPathOf(const std::string& path);

} // namespace rr::platform
