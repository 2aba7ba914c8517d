#include "platform/file_operations_win.h"

#include "platform/unique_handle_win.h"

#include <windows.h>
#include <winternl.h>

#include <shellapi.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace rr::platform {

namespace {

constexpr FILEOP_FLAGS kRecycleQuietly =
    FOF_ALLOWUNDO | FOF_NOCONFIRMATION | FOF_SILENT | FOF_NOERRORUI;

constexpr DWORD kReleaseWaitMs = 1000;
constexpr DWORD kReleasePauseMs = 10;

// Two buffers of this size are all a comparison of any two files holds.
constexpr DWORD kCompareChunk = 64u << 10;

std::uint64_t joined(DWORD high, DWORD low) {
    return (static_cast<std::uint64_t>(high) << 32) | low;
}

// Shared for reading only: no one may write or delete the file while it is open. A reparse
// point is opened itself, never followed, so what is compared is what stands under the name.
UniqueHandle openForComparing(const std::string& path) {
    return UniqueHandle(
        CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                    FILE_FLAG_SEQUENTIAL_SCAN | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
}

// The file index on its volume (FILE_INTERNAL_INFORMATION), which winternl.h does not name.
std::optional<std::uint64_t> fileIndexOf(HANDLE file) {
    constexpr auto kFileInternalInformation = static_cast<FILE_INFORMATION_CLASS>(6);
    LARGE_INTEGER index{};
    IO_STATUS_BLOCK status{};
    if (!NT_SUCCESS(NtQueryInformationFile(file, &status, &index, sizeof(index),
                                           kFileInternalInformation))) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(index.QuadPart);
}

struct OpenedFile {
    DWORD attributes = 0;
    rename::FileStamp stamp;
};

// What an open handle tells of its file; nothing when any of it could not be had.
std::optional<OpenedFile> describe(HANDLE file) {
    FILE_BASIC_INFO basic;
    FILE_STANDARD_INFO standard;
    std::optional<std::uint64_t> index = fileIndexOf(file);
    if (!GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof(basic)) ||
        !GetFileInformationByHandleEx(file, FileStandardInfo, &standard, sizeof(standard)) ||
        !index) {
        return std::nullopt;
    }
    OpenedFile opened;
    opened.attributes = basic.FileAttributes;
    if (standard.Directory) {
        opened.attributes |= FILE_ATTRIBUTE_DIRECTORY;
    }
    opened.stamp.fileIndex = *index;
    opened.stamp.size =
        joined(static_cast<DWORD>(standard.EndOfFile.HighPart), standard.EndOfFile.LowPart);
    opened.stamp.writeTime =
        joined(static_cast<DWORD>(basic.LastWriteTime.HighPart), basic.LastWriteTime.LowPart);
    return opened;
}

// What stands under a name, told from its attributes alone: a folder or a link is no copy
// whatever it holds.
std::optional<rename::HolderKind> notAPlainFile(DWORD attributes) {
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        return rename::HolderKind::kLink;
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        return rename::HolderKind::kFolder;
    }
    return std::nullopt;
}

// The holder, open and refusing writes and deletion, for as long as the archive it proves a
// copy of is being deleted.
class HeldFile : public rename::HeldCopy {
public:
    explicit HeldFile(UniqueHandle file) : file_(std::move(file)) {}

private:
    UniqueHandle file_;
};

// Reads exactly `count` bytes; a file that ends sooner has changed since its size was taken.
bool readExactly(const UniqueHandle& file, char* into, DWORD count) {
    while (count > 0) {
        DWORD got = 0;
        if (!ReadFile(file.get(), into, count, &got, nullptr) || got == 0) {
            return false;
        }
        into += got;
        count -= got;
    }
    return true;
}

} // namespace

std::optional<rename::FileStamp> WindowsFileOperations::stamp(const std::string& path) {
    // Asking for attributes only opens even a file that another program holds.
    UniqueHandle file(CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) {
        return std::nullopt;
    }
    // Not GetFileInformationByHandle: it asks for the volume's serial number each time, which
    // cost Wine a volume query of 0.4 to 2 ms, four times the rest of the stamp, twice an
    // archive. The loop compares stamps of names in one folder only (an archive then and now,
    // the archive and the name it would take), which lie on one volume, so the index decides;
    // a name linked to another volume could at worst look like the archive itself, which
    // leaves the archive as it is.
    std::optional<OpenedFile> opened = describe(file.get());
    if (!opened || (opened->attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        return std::nullopt;
    }
    return opened->stamp;
}

rename::PathState WindowsFileOperations::lookUp(const std::string& path) {
    DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? rename::PathState::kDirectory
                                                       : rename::PathState::kFile;
    }
    // Only a clear "not there" counts as free; anything else may hide a file.
    DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
        return rename::PathState::kFree;
    }
    return rename::PathState::kUnknown;
}

rename::HolderCheck WindowsFileOperations::checkHolder(const std::string& archive,
                                                       const rename::FileStamp& archiveStamp,
                                                       const std::string& holder) {
    using rename::HolderKind;
    // The holder is opened first and described through its handle: what is compared is what
    // stands under the name from then on.
    UniqueHandle held = openForComparing(holder);
    if (!held.valid()) {
        DWORD attributes = GetFileAttributesA(holder.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES) {
            if (std::optional<HolderKind> kind = notAPlainFile(attributes)) {
                return {*kind, nullptr};
            }
        }
        return {HolderKind::kUnreadable, nullptr};
    }
    std::optional<OpenedFile> holderFile = describe(held.get());
    if (!holderFile) {
        return {HolderKind::kUnreadable, nullptr};
    }
    if (std::optional<HolderKind> kind = notAPlainFile(holderFile->attributes)) {
        return {*kind, nullptr};
    }
    UniqueHandle own = openForComparing(archive);
    std::optional<OpenedFile> archiveFile =
        own.valid() ? describe(own.get()) : std::optional<OpenedFile>();
    if (!archiveFile) {
        return {HolderKind::kUnreadable, nullptr};
    }
    if (archiveFile->stamp != archiveStamp || notAPlainFile(archiveFile->attributes)) {
        return {HolderKind::kArchiveChanged, nullptr};
    }
    if (holderFile->stamp.sameFileAs(archiveFile->stamp)) {
        return {HolderKind::kSelf, nullptr};
    }
    const std::uint64_t size = archiveFile->stamp.size;
    if (holderFile->stamp.size != size) {
        return {HolderKind::kDifferent, nullptr};
    }
    std::vector<char> chunkA(kCompareChunk);
    std::vector<char> chunkB(kCompareChunk);
    for (std::uint64_t left = size; left > 0;) {
        DWORD count = static_cast<DWORD>(std::min<std::uint64_t>(left, kCompareChunk));
        if (!readExactly(own, chunkA.data(), count) || !readExactly(held, chunkB.data(), count)) {
            return {HolderKind::kUnreadable, nullptr};
        }
        if (std::memcmp(chunkA.data(), chunkB.data(), count) != 0) {
            return {HolderKind::kDifferent, nullptr};
        }
        left -= count;
    }
    return {HolderKind::kCopy, std::make_unique<HeldFile>(std::move(held))};
}

bool WindowsFileOperations::rename(const std::string& from, const std::string& to) {
    // The archiver that has just listed the archive, or a virus scanner, may hold it a moment
    // longer (Wine lets go of an ended process's files a little late); only a file still held
    // after that is left under its old name.
    for (DWORD waited = 0;; waited += kReleasePauseMs) {
        // Without MOVEFILE_REPLACE_EXISTING the move fails when `to` is taken.
        if (MoveFileExA(from.c_str(), to.c_str(), 0)) {
            return true;
        }
        if (GetLastError() != ERROR_SHARING_VIOLATION || waited >= kReleaseWaitMs) {
            return false;
        }
        Sleep(kReleasePauseMs);
    }
}

bool WindowsFileOperations::recycle(const std::string& path) {
    // The shell deletes for good, without asking, what it cannot put in the Recycle Bin, and
    // a path that is not full is one of those.
    std::optional<std::string> full = fullPathOf(path);
    if (!full) {
        return false;
    }
    // The shell takes a list of names, each ended by a NUL, the list by one more.
    std::vector<char> from(full->begin(), full->end());
    from.push_back('\0');
    from.push_back('\0');
    SHFILEOPSTRUCTA operation{};
    operation.wFunc = FO_DELETE;
    operation.pFrom = from.data();
    operation.fFlags = kRecycleQuietly;
    return SHFileOperationA(&operation) == 0 && !operation.fAnyOperationsAborted;
}

std::optional<std::string> fullPathOf(const std::string& path) {
    if (path.empty()) {
        return std::nullopt;
    }
    // The first call gives the size the full path needs, its NUL included; the current
    // directory may change between the calls, so a second answer that does not fit fails.
    DWORD needed = GetFullPathNameA(path.c_str(), 0, nullptr, nullptr);
    if (needed == 0) {
        return std::nullopt;
    }
    std::vector<char> full(needed);
    DWORD length = GetFullPathNameA(path.c_str(), needed, full.data(), nullptr);
    if (length == 0 || length >= needed) {
        return std::nullopt;
    }
    return std::string(full.data(), length);
}

} // namespace rr::platform
