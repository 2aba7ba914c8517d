/*
 * Reads and writes whole files through Win32 handles that UniqueHandle owns, so each handle closes
 * when its function returns, unless holdIfSame hands it back. The writers refuse texts longer than
 * one WriteFile call can take. readFileWhenReleased calls readFile again and again, telling a file
 * still held by another process from other failures by the last error readFile leaves.
 */
#include "platform/file_io_win.h"

#include "platform/unique_handle_win.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace rr::platform {

namespace {

// holdIfSame compares in pieces of this size, so an expected text of any length needs only this
// much buffer.
constexpr std::size_t kCompareChunk = 64 * 1024;

} // namespace

bool writeFile(const std::string& name, std::string_view bytes) {
    // WriteFile takes a DWORD count, so a longer text is refused before any file is created or
    // truncated.
    if (name.empty() || bytes.size() > std::numeric_limits<DWORD>::max()) {
        return false;
    }
    UniqueHandle file(CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) {
        return false;
    }
    DWORD written = 0;
    if (!WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr)) {
        return false;
    }
    // A short write also gives false, leaving the truncated file as far as it got.
    return written == bytes.size();
}

bool writeNewFile(const std::string& name, std::string_view bytes) {
    if (name.empty() || bytes.size() > std::numeric_limits<DWORD>::max()) {
        return false;
    }
    UniqueHandle file(CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) {
        return false;
    }
    DWORD written = 0;
    const bool whole =
        WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
        written == bytes.size();
    // The file was opened sharing nothing, so it must be closed before DeleteFileA can remove it.
    file.reset();
    if (!whole) {
        DeleteFileA(name.c_str());
    }
    return whole;
}

UniqueHandle holdIfSame(const std::string& name, std::string_view expected) {
    UniqueHandle file(CreateFileA(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    LARGE_INTEGER size{};
    if (!file.valid() || !GetFileSizeEx(file.get(), &size) ||
        static_cast<std::uint64_t>(size.QuadPart) != expected.size()) {
        return {};
    }
    std::vector<char> chunk(kCompareChunk);
    for (std::size_t at = 0; at < expected.size();) {
        DWORD got = 0;
        // wanted is at most kCompareChunk, so the cast to DWORD cannot cut it short.
        const DWORD wanted = static_cast<DWORD>(std::min(chunk.size(), expected.size() - at));
        if (!ReadFile(file.get(), chunk.data(), wanted, &got, nullptr) || got != wanted ||
            expected.compare(at, got, chunk.data(), got) != 0) {
            return {};
        }
        at += got;
    }
    return file;
}

std::string readFile(const std::string& name, std::size_t maxBytes) {
    if (name.empty()) {
        return {};
    }
    UniqueHandle file(CreateFileA(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) {
        return {};
    }
    LARGE_INTEGER size{};
    // A size of zero also ends here, so an empty file gives no bytes.
    if (!GetFileSizeEx(file.get(), &size) || size.QuadPart <= 0 ||
        size.QuadPart > std::numeric_limits<DWORD>::max() ||
        static_cast<std::uint64_t>(size.QuadPart) > maxBytes) {
        // Said plainly, so no caller waits for a file that will never be read.
        SetLastError(ERROR_FILE_TOO_LARGE);
        return {};
    }
    std::string bytes(static_cast<std::size_t>(size.QuadPart), '\0');
    DWORD got = 0;
    if (!ReadFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr)) {
        return {};
    }
    // Keeps only the bytes actually read, should fewer come than the size promised.
    bytes.resize(got);
    return bytes;
}

std::string readFileWhenReleased(const std::string& name, std::size_t maxBytes, unsigned waitMs) {
    constexpr DWORD kPauseMs = 5;
    for (unsigned waited = 0;; waited += kPauseMs) {
        std::string bytes = readFile(name, maxBytes);
        // Only a sharing violation left by CreateFileA in readFile waits on; bytes or any other
        // error return at once. The count adds up pauses, not elapsed time: with waitMs 2000 and 5
        // ms pauses readFile is tried 401 times.
        if (!bytes.empty() || GetLastError() != ERROR_SHARING_VIOLATION || waited >= waitMs) {
            return bytes;
        }
        Sleep(kPauseMs);
    }
}

bool isFile(const std::string& name) {
    DWORD attributes = GetFileAttributesA(name.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool removeFile(const std::string& name) {
    if (DeleteFileA(name.c_str())) {
        return true;
    }
    // A failed delete still counts as success when GetFileAttributesA finds nothing under the
    // name.
    return GetFileAttributesA(name.c_str()) == INVALID_FILE_ATTRIBUTES;
}

} // namespace rr::platform
