#include "platform/directory_lister_win.h"

#include "platform/unique_handle_win.h"

#include <windows.h>

#include <winternl.h>

#include <cstddef>
#include <cstring>
#include <cwchar>

namespace rr::platform {

namespace {

constexpr char kEveryEntry[] = "*.*";
// FileInternalInformation: the file's index on its volume. GetFileInformationByHandle gives it
// too, but asks for the volume's serial number each time, which costs Wine a volume query per
// directory and doubled the time of a walk over 1,000 folders.
constexpr auto kFileInternalInformation = static_cast<FILE_INFORMATION_CLASS>(6);
// Room for some hundreds of entries a call: a listing by handle takes one round trip per fill.
constexpr std::size_t kListingBufferBytes = 64 * 1024;
// A code page 936 character takes at most two bytes for each UTF-16 unit it comes from.
constexpr std::size_t kMaxAnsiBytesPerUnit = 2;

struct FindHandle {
    HANDLE handle;
    ~FindHandle() {
        if (handle != INVALID_HANDLE_VALUE) {
            FindClose(handle);
        }
    }
};

void setKind(DirectoryEntry& entry, DWORD attributes) {
    entry.isDirectory = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    // Junctions and directory links are reparse points; following one could loop.
    entry.isLink = entry.isDirectory && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

DirectoryEntry entryOf(const WIN32_FIND_DATAA& data) {
    DirectoryEntry entry;
    entry.name = data.cFileName;
    setKind(entry, data.dwFileAttributes);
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
std::optional<FolderId> fullId(HANDLE handle) {
    FileIdInformation info{};
    if (!GetFileInformationByHandleEx(handle, kFileIdInfo, &info, sizeof(info))) {
        return std::nullopt;
    }
    FolderId id;
    id.volume = info.volumeSerialNumber;
    std::memcpy(&id.low, info.fileId, sizeof(id.low));
    std::memcpy(&id.high, info.fileId + sizeof(id.low), sizeof(id.high));
    return id;
}

// Cheaper than the full id where it is unique (NTFS, FAT, network drives): no volume query per
// directory. The 64-bit index alone names a directory within a walk: the walk never enters a mount
// point or any other reparse point, so every directory it lists lies on the volume of its root.
// It is the same number as the FileId a directory listing gives each entry, so the ids of the
// root and of the folders its listings name go together.
std::optional<FolderId> indexOnVolume(HANDLE handle) {
    LARGE_INTEGER index{};
    IO_STATUS_BLOCK status{};
    if (!NT_SUCCESS(NtQueryInformationFile(handle, &status, &index, sizeof(index),
                                           kFileInternalInformation))) {
        return std::nullopt;
    }
    FolderId id;
    id.low = static_cast<std::uint64_t>(index.QuadPart);
    return id;
}

// The name in the ANSI code page, as FindFirstFileA gives it. A character the code page lacks
// becomes "?", as there, and never a look-alike: "?" can name no file, a look-alike could name
// another one. Empty when the name cannot be converted at all.
std::string ansiName(const wchar_t* name, std::size_t units) {
    if (units == 0) {
        return {};
    }
    std::string ansi(units * kMaxAnsiBytesPerUnit, '\0');
    int written = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, name, static_cast<int>(units),
                                      ansi.data(), static_cast<int>(ansi.size()), nullptr, nullptr);
    ansi.resize(written > 0 ? static_cast<std::size_t>(written) : 0);
    return ansi;
}

enum class Listing { kListed, kRefused };

// Gives each entry of one filled buffer to `found`. False when a record runs past the buffer,
// which a sound file system never gives; the rest of the listing is then dropped.
bool giveEntries(const unsigned char* records, std::size_t size, bool withIds,
                 const std::function<void(const DirectoryEntry&)>& found) {
    constexpr std::size_t kNameAt = offsetof(FILE_ID_BOTH_DIR_INFO, FileName);
    std::size_t at = 0;
    for (;;) {
        if (size - at < kNameAt) {
            return false;
        }
        const auto* info = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(records + at);
        if (size - at - kNameAt < info->FileNameLength) {
            return false;
        }
        DirectoryEntry entry;
        entry.name = ansiName(info->FileName, info->FileNameLength / sizeof(wchar_t));
        setKind(entry, info->FileAttributes);
        if (withIds && entry.isDirectory && !entry.isLink) {
            FolderId id;
            id.low = static_cast<std::uint64_t>(info->FileId.QuadPart);
            entry.id = id;
        }
        if (!entry.name.empty()) {
            found(entry);
        }
        if (info->NextEntryOffset == 0) {
            return true;
        }
        if (info->NextEntryOffset > size - at) {
            return false;
        }
        at += info->NextEntryOffset;
    }
}

// Lists a directory through a handle of its own, which also gives each subdirectory's id, so
// the walk needs no open of a subdirectory to tell whether it met it before. Refused when the
// directory cannot be opened or the file system knows no such listing (some network
// redirectors), before any entry was given.
Listing listByHandle(const std::string& directory, bool withIds, std::vector<std::uint64_t>& buffer,
                     const std::function<void(const DirectoryEntry&)>& found) {
    UniqueHandle dir(CreateFileA(directory.c_str(), FILE_LIST_DIRECTORY,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!dir.valid()) {
        return Listing::kRefused;
    }
    buffer.resize(kListingBufferBytes / sizeof(std::uint64_t));
    DWORD bytes = static_cast<DWORD>(buffer.size() * sizeof(std::uint64_t));
    for (bool first = true;; first = false) {
        // Each call goes on where the last one on this handle ended.
        if (!GetFileInformationByHandleEx(dir.get(), FileIdBothDirectoryInfo, buffer.data(),
                                          bytes)) {
            DWORD error = GetLastError();
            // An empty directory without "." and ".." (a FAT drive's root) has no first entry.
            bool ended = error == ERROR_NO_MORE_FILES || error == ERROR_FILE_NOT_FOUND;
            return first && !ended ? Listing::kRefused : Listing::kListed;
        }
        if (!giveEntries(reinterpret_cast<const unsigned char*>(buffer.data()), bytes, withIds,
                         found)) {
            return Listing::kListed;
        }
    }
}

bool listByName(const std::string& directory,
                const std::function<void(const DirectoryEntry&)>& found) {
    std::string pattern = joinPath(directory, kEveryEntry);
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

} // namespace

std::optional<FolderId> WindowsDirectoryLister::folderId(const std::string& directory) {
    UniqueHandle dir(CreateFileA(directory.c_str(), FILE_READ_ATTRIBUTES,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!dir.valid()) {
        return std::nullopt;
    }
    // The walk's first directory is its root, and the walk stays on the root's volume.
    if (ids_ == IdKind::kUnknown) {
        ids_ = onReFS(dir.get()) ? IdKind::kFullId : IdKind::kFileIndex;
    }
    return ids_ == IdKind::kFullId ? fullId(dir.get()) : indexOnVolume(dir.get());
}

void WindowsDirectoryLister::startWalk() {
    ids_ = IdKind::kUnknown;
}

bool WindowsDirectoryLister::list(const std::string& directory,
                                  const std::function<void(const DirectoryEntry&)>& found) {
    // Ids from a listing only where they are of the kind the walk's root was told apart by.
    bool withIds = ids_ == IdKind::kFileIndex;
    if (listByHandle(directory, withIds, buffer_, found) == Listing::kListed) {
        return true;
    }
    return listByName(directory, found);
}

} // namespace rr::platform
