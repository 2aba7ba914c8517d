#include "platform/directory_lister_win.h"

#include <windows.h>

#include <winternl.h>

#include <cstring>
#include <cwchar>
#include <optional>

namespace rr::platform {

namespace {

constexpr char kEveryEntry[] = "*.*";
// FileInternalInformation: the file's index on its volume. GetFileInformationByHandle gives it
// too, but asks for the volume's serial number each time, which costs Wine a volume query per
// directory and doubled the time of a walk over 1,000 folders.
constexpr auto kFileInternalInformation = static_cast<FILE_INFORMATION_CLASS>(6);

struct FindHandle {
    HANDLE handle;
    ~FindHandle() {
        if (handle != INVALID_HANDLE_VALUE) {
            FindClose(handle);
        }
    }
};

struct OpenHandle {
    HANDLE handle;
    ~OpenHandle() {
        if (handle != INVALID_HANDLE_VALUE) {
            CloseHandle(handle);
        }
    }
};

rename::DirectoryEntry entryOf(const WIN32_FIND_DATAA& data) {
    rename::DirectoryEntry entry;
    entry.name = data.cFileName;
    entry.isDirectory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    // Junctions and directory links are reparse points; following one could loop.
    entry.isLink = entry.isDirectory && (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    return entry;
}

constexpr wchar_t kReFS[] = L"ReFS";
// FileIdInfo and FILE_ID_INFO, which the headers give only to builds for Windows 8 and later.
constexpr auto kFileIdInfo = static_cast<FILE_INFO_BY_HANDLE_CLASS>(18);
struct FileIdInformation {
    ULONGLONG volumeSerialNumber;
    BYTE fileId[16];
};

bool onReFS(HANDLE handle) {
    wchar_t fileSystem[MAX_PATH + 1] = {};
    return GetVolumeInformationByHandleW(handle, nullptr, 0, nullptr, nullptr, nullptr, fileSystem,
                                         MAX_PATH + 1) &&
           std::wcscmp(fileSystem, kReFS) == 0;
}

// The 128-bit id with its volume, the only one unique on ReFS. Windows 8 and later; Windows 7
// refuses the information class.
std::optional<rename::FolderId> fullId(HANDLE handle) {
    FileIdInformation info{};
    if (!GetFileInformationByHandleEx(handle, kFileIdInfo, &info, sizeof(info))) {
        return std::nullopt;
    }
    rename::FolderId id;
    id.volume = info.volumeSerialNumber;
    std::memcpy(&id.low, info.fileId, sizeof(id.low));
    std::memcpy(&id.high, info.fileId + sizeof(id.low), sizeof(id.high));
    return id;
}

// Cheaper than the full id where it is unique (NTFS, FAT, network drives): no volume query per
// directory. The 64-bit index alone names a directory within a walk: the walk never enters a mount
// point or any other reparse point, so every directory it lists lies on the volume of its root.
std::optional<rename::FolderId> indexOnVolume(HANDLE handle) {
    LARGE_INTEGER index{};
    IO_STATUS_BLOCK status{};
    if (!NT_SUCCESS(NtQueryInformationFile(handle, &status, &index, sizeof(index),
                                           kFileInternalInformation))) {
        return std::nullopt;
    }
    rename::FolderId id;
    id.low = static_cast<std::uint64_t>(index.QuadPart);
    return id;
}

} // namespace

bool WindowsDirectoryLister::firstVisit(const std::string& directory) {
    OpenHandle dir{CreateFileA(directory.c_str(), FILE_READ_ATTRIBUTES,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr)};
    if (dir.handle == INVALID_HANDLE_VALUE) {
        return true; // no identity to go by; listing it will tell whether it can be read
    }
    // The walk's first directory is its root, and the walk stays on the root's volume.
    if (ids_ == IdKind::kUnknown) {
        ids_ = onReFS(dir.handle) ? IdKind::kFullId : IdKind::kFileIndex;
    }
    std::optional<rename::FolderId> id =
        ids_ == IdKind::kFullId ? fullId(dir.handle) : indexOnVolume(dir.handle);
    if (!id) {
        return true;
    }
    return visited_.firstVisit(*id);
}

void WindowsDirectoryLister::startWalk() {
    visited_.clear();
    ids_ = IdKind::kUnknown;
}

bool WindowsDirectoryLister::list(const std::string& directory,
                                  const std::function<void(const rename::DirectoryEntry&)>& found) {
    std::string pattern = rename::joinPath(directory, kEveryEntry);
    WIN32_FIND_DATAA data;
    // The basic information level skips the 8.3 names, and large fetches cut the round trips.
    FindHandle find{FindFirstFileExA(pattern.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch,
                                     nullptr, FIND_FIRST_EX_LARGE_FETCH)};
    // Both came with Windows 7; a system without them refuses the call as a bad parameter.
    if (find.handle == INVALID_HANDLE_VALUE && GetLastError() == ERROR_INVALID_PARAMETER) {
        find.handle = FindFirstFileExA(pattern.c_str(), FindExInfoStandard, &data,
                                       FindExSearchNameMatch, nullptr, 0);
    }
    if (find.handle == INVALID_HANDLE_VALUE) {
        return false;
    }
    do {
        found(entryOf(data));
    } while (FindNextFileA(find.handle, &data));
    return true;
}

} // namespace rr::platform
