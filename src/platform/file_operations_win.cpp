#include "platform/file_operations_win.h"

#include "platform/unique_handle_win.h"

#include <windows.h>

#include <shellapi.h>

#include <algorithm>
#include <cstring>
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

// Shared for reading only: no one may write the file while it is compared.
UniqueHandle openForComparing(const std::string& path) {
    return UniqueHandle(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
}

std::optional<std::uint64_t> sizeOf(const UniqueHandle& file) {
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file.get(), &size) || size.QuadPart < 0) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(size.QuadPart);
}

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
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(file.get(), &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        return std::nullopt;
    }
    rename::FileStamp s;
    s.volumeSerial = info.dwVolumeSerialNumber;
    s.fileIndex = joined(info.nFileIndexHigh, info.nFileIndexLow);
    s.size = joined(info.nFileSizeHigh, info.nFileSizeLow);
    s.writeTime = joined(info.ftLastWriteTime.dwHighDateTime, info.ftLastWriteTime.dwLowDateTime);
    return s;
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

rename::Sameness WindowsFileOperations::compareContents(const std::string& first,
                                                        const std::string& second) {
    UniqueHandle a = openForComparing(first);
    UniqueHandle b = openForComparing(second);
    if (!a.valid() || !b.valid()) {
        return rename::Sameness::kUnreadable;
    }
    std::optional<std::uint64_t> sizeA = sizeOf(a);
    std::optional<std::uint64_t> sizeB = sizeOf(b);
    if (!sizeA || !sizeB) {
        return rename::Sameness::kUnreadable;
    }
    if (*sizeA != *sizeB) {
        return rename::Sameness::kDifferent;
    }
    std::vector<char> chunkA(kCompareChunk);
    std::vector<char> chunkB(kCompareChunk);
    for (std::uint64_t left = *sizeA; left > 0;) {
        DWORD count = static_cast<DWORD>(std::min<std::uint64_t>(left, kCompareChunk));
        if (!readExactly(a, chunkA.data(), count) || !readExactly(b, chunkB.data(), count)) {
            return rename::Sameness::kUnreadable;
        }
        if (std::memcmp(chunkA.data(), chunkB.data(), count) != 0) {
            return rename::Sameness::kDifferent;
        }
        left -= count;
    }
    return rename::Sameness::kSame;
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
