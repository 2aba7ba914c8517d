/*
 * Creates a uniquely named folder under the system temporary directory that is removed, contents
 * and all, when the TempTree is destroyed. Also holds whole-file and path helpers for fixtures:
 * byte I/O, size and existence checks, deletion of a folder tree, mapping a build-machine path to
 * Wine's Z: drive, and detecting Wine.
 */
#include "support/temp_tree_win.h"

#include <fstream>
#include <iterator>

namespace rr::test {

namespace {

std::string systemTemp() {
    char buffer[MAX_PATH + 1] = {};
    // GetTempPathA returns the length it wrote, and the path it gives ends in a backslash.
    DWORD n = GetTempPathA(MAX_PATH, buffer);
    return std::string(buffer, n);
}

} // namespace

TempTree::TempTree(const std::string& label) {
    // Shared by every TempTree in the process, so each attempt and each instance tries a new name,
    // for example "<temp>rr test 4242-3".
    static int counter = 0;
    // A name left over from an earlier process with the same id fails to create and is retried. If
    // all 100 attempts fail, path_ stays empty and the destructor removes nothing.
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string candidate = systemTemp() + label + " " + std::to_string(GetCurrentProcessId()) +
                                "-" + std::to_string(++counter);
        if (CreateDirectoryA(candidate.c_str(), nullptr)) {
            path_ = candidate + "\\";
            return;
        }
    }
}

TempTree::~TempTree() {
    if (!path_.empty()) {
        // Drops the trailing backslash, because removeTree adds its own separators.
        removeTree(path_.substr(0, path_.size() - 1));
    }
}

bool writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // The stream state after the write tells both an open failure and a write failure.
    return static_cast<bool>(out);
}

std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // An unopened file yields no characters, so a missing file reads as an empty string.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

unsigned long long fileSize(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) {
        return 0;
    }
    return (static_cast<unsigned long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

bool fileExists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool makeDirectory(const std::string& path) {
    return CreateDirectoryA(path.c_str(), nullptr) != FALSE;
}

std::string hostPath(const std::string& path) {
    if (path.empty() || path[0] != '/') {
        return path;
    }
    // For example, "/home/b/x" becomes "Z:\home\b\x"; relative paths and Windows paths come back
    // unchanged.
    std::string out = "Z:" + path;
    for (char& c : out) {
        if (c == '/') {
            c = '\\';
        }
    }
    return out;
}

void removeTree(const std::string& path) {
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((path + "\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            std::string name = found.cFileName;
            if (name == "." || name == "..") {
                continue;
            }
            std::string child = path + "\\" + name;
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                // Depth first, so each directory is empty by the time RemoveDirectoryA reaches it.
                // Failures are ignored at every level.
                removeTree(child);
            } else {
                // A read-only file cannot be deleted, so its attributes are cleared first.
                SetFileAttributesA(child.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileA(child.c_str());
            }
        } while (FindNextFileA(search, &found));
        FindClose(search);
    }
    RemoveDirectoryA(path.c_str());
}

bool runsUnderWine() {
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    // The export exists only in Wine's ntdll.
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

} // namespace rr::test
