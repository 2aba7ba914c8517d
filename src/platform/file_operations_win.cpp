#include "platform/file_operations_win.h"

#include "platform/unique_handle_win.h"

#include <windows.h>
#include <winternl.h>

#include <shellapi.h>

#include <vector>

namespace rr::platform {

namespace {

constexpr FILEOP_FLAGS kRecycleQuietly =
    FOF_ALLOWUNDO | FOF_NOCONFIRMATION | FOF_SILENT | FOF_NOERRORUI;

constexpr DWORD kReleaseWaitMs = 1000;
constexpr DWORD kReleasePauseMs = 10;

std::uint64_t joined(DWORD high, DWORD low) {
    return (static_cast<std::uint64_t>(high) << 32) | low;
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
    // The file's index on its volume (FILE_INTERNAL_INFORMATION), which winternl.h does not name.
    constexpr auto kFileInternalInformation = static_cast<FILE_INFORMATION_CLASS>(6);
    FILE_BASIC_INFO basic;
    FILE_STANDARD_INFO standard;
    LARGE_INTEGER index{};
    IO_STATUS_BLOCK status{};
    if (!GetFileInformationByHandleEx(file.get(), FileBasicInfo, &basic, sizeof(basic)) ||
        !GetFileInformationByHandleEx(file.get(), FileStandardInfo, &standard, sizeof(standard)) ||
        !NT_SUCCESS(NtQueryInformationFile(file.get(), &status, &index, sizeof(index),
                                           kFileInternalInformation)) ||
        (basic.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) || standard.Directory) {
        return std::nullopt;
    }
    rename::FileStamp s;
    s.fileIndex = static_cast<std::uint64_t>(index.QuadPart);
    s.size = joined(static_cast<DWORD>(standard.EndOfFile.HighPart), standard.EndOfFile.LowPart);
    s.writeTime =
        joined(static_cast<DWORD>(basic.LastWriteTime.HighPart), basic.LastWriteTime.LowPart);
    return s;
}

bool WindowsFileOperations::exists(const std::string& path) {
    if (GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES) {
        return true;
    }
    // Only a clear "not there" counts as free; anything else may hide a file.
    DWORD error = GetLastError();
    return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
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
    // The shell takes a list of names, each ended by a NUL, the list by one more.
    std::vector<char> from(path.begin(), path.end());
    from.push_back('\0');
    from.push_back('\0');
    SHFILEOPSTRUCTA operation{};
    operation.wFunc = FO_DELETE;
    operation.pFrom = from.data();
    operation.fFlags = kRecycleQuietly;
    return SHFileOperationA(&operation) == 0 && !operation.fAnyOperationsAborted;
}

} // namespace rr::platform
