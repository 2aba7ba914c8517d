#pragma once
// The file operations the renaming loop needs, behind an interface so the loop is tested
// without a disk. The Windows ones live in platform/.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace rr::rename {

// Which file a path names, and what it looked like: the file identity (volume serial number
// and file index) tells two names of one file apart from two files; size and write time tell
// a file that changed.
struct FileStamp {
    std::uint32_t volumeSerial = 0;
    std::uint64_t fileIndex = 0;
    std::uint64_t size = 0;
    std::uint64_t writeTime = 0;

    bool sameFileAs(const FileStamp& other) const {
        return volumeSerial == other.volumeSerial && fileIndex == other.fileIndex;
    }
    bool operator==(const FileStamp& other) const {
        return sameFileAs(other) && size == other.size && writeTime == other.writeTime;
    }
    bool operator!=(const FileStamp& other) const { return !(*this == other); }
};

// What stands under a path. kUnknown is any answer other than a clear "not there" (no
// access, a device error): it may hide a file, so it never counts as free.
enum class PathState { kFree, kFile, kDirectory, kUnknown };

// What stands under the name an archive would take, compared with the archive.
enum class HolderKind {
    kCopy,           // a plain file with the archive's bytes, byte for byte
    kDifferent,      // a plain file with other bytes
    kDamagedArchive, // other bytes, and an archive that lists as damaged or cut short: told by
                     // the duplicate rule, never by the file system
    kFolder,         //
    kLink,           // a symbolic link, junction or any other reparse point
    kSelf,           // another name of the archive itself
    kUnreadable,     // either could not be opened or read whole: nothing is proved
    kArchiveChanged, // the archive no longer bears the stamp it was listed under
};

// Keeps a proved copy as it was compared: open, refusing writes and deletion, until the
// archive it proves is gone. Closed when destroyed.
class HeldCopy {
public:
    virtual ~HeldCopy() = default;
};

struct HolderCheck {
    HolderKind kind = HolderKind::kUnreadable;
    // Set for kCopy only.
    std::unique_ptr<HeldCopy> hold;
};

class FileOperations {
public:
    virtual ~FileOperations() = default;
    // The stamp of the plain file under `path`; nothing when there is none (or a directory).
    virtual std::optional<FileStamp> stamp(const std::string& path) = 0;
    virtual PathState lookUp(const std::string& path) = 0;
    // Whether the file under `holder` is a copy of the archive under `archive`, which must still
    // bear `archiveStamp`. Both are opened so that no one may write or delete either while
    // they are compared: sizes first, then the bytes, stopping at the first difference. A copy
    // comes back held.
    virtual HolderCheck checkHolder(const std::string& archive, const FileStamp& archiveStamp,
                                    const std::string& holder) = 0;
    // Renames; fails, changing nothing, when `to` is taken.
    virtual bool rename(const std::string& from, const std::string& to) = 0;
    // Sends the file to the Recycle Bin without asking; true when the file system reports it
    // done.
    virtual bool recycle(const std::string& path) = 0;
};

} // namespace rr::rename
