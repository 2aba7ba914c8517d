#include "platform/file_io_win.h"

#include "platform/unique_handle_win.h"

#include <windows.h>

#include <cstdint>
#include <limits>
#include <string>

namespace rr::platform {

namespace {

constexpr char kPartSuffix[] = ".part";

} // namespace

bool writeFile(const std::string& name, std::string_view bytes) {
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
    return written == bytes.size();
}

bool replaceFile(const std::string& name, std::string_view bytes) {
    if (name.empty()) {
        return false;
    }
    std::string part = name + "." + std::to_string(GetCurrentProcessId()) + kPartSuffix;
    if (!writeFile(part, bytes)) {
        removeFile(part);
        return false;
    }
    if (!MoveFileExA(part.c_str(), name.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        removeFile(part);
        return false;
    }
    return true;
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
    bytes.resize(got);
    return bytes;
}

std::string readFileWhenReleased(const std::string& name, std::size_t maxBytes, unsigned waitMs) {
    constexpr DWORD kPauseMs = 5;
    for (unsigned waited = 0;; waited += kPauseMs) {
        std::string bytes = readFile(name, maxBytes);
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
    return GetFileAttributesA(name.c_str()) == INVALID_FILE_ATTRIBUTES;
}

} // namespace rr::platform
