/*
 * Lays out numbered benchmark trees of <root>\dir<d>\archive<f>.rar with plain Win32 calls.
 * makeNumberedTree writes each file through writeWholeFile, while countFiles and removeTree serve
 * checks and cleanup.
 */
#include "support/numbered_tree.h"

#include "platform/unique_handle_win.h"

#include <windows.h>

#include <shellapi.h>

namespace bench {

std::string NumberedTree::folder(int index) const {
    return root + "\\dir" + std::to_string(index);
}

std::string NumberedTree::file(int folderIndex, int fileIndex) const {
    return folder(folderIndex) + "\\archive" + std::to_string(fileIndex) + ".rar";
}

// GetTempPathA returns 0 on failure, and the needed size when MAX_PATH is too small. Either case
// drops the prefix and leaves just name. A successful result already ends in "\".
std::string temporaryPath(const std::string& name) {
    char temp[MAX_PATH];
    DWORD length = GetTempPathA(MAX_PATH, temp);
    return std::string(temp, length < MAX_PATH ? length : 0) + name;
}

bool makeNumberedTree(const NumberedTree& tree,
                      const std::function<std::string(int folder, int file)>& contents) {
    // An existing root or folder is accepted, so a rerun overwrites the files in place.
    if (!CreateDirectoryA(tree.root.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
        return false;
    }
    for (int d = 0; d < tree.folders; ++d) {
        if (!CreateDirectoryA(tree.folder(d).c_str(), nullptr) &&
            GetLastError() != ERROR_ALREADY_EXISTS) {
            return false;
        }
        for (int f = 0; f < tree.filesPerFolder; ++f) {
            if (!writeWholeFile(tree.file(d, f), contents(d, f))) {
                return false;
            }
        }
    }
    return true;
}

// CREATE_ALWAYS truncates an existing file. Empty bytes skip WriteFile and leave the file at zero
// length. A short write returns false.
bool writeWholeFile(const std::string& path, const std::string& bytes) {
    rr::platform::UniqueHandle file(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr,
                                                CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) {
        return false;
    }
    DWORD written = 0;
    return bytes.empty() || (WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()),
                                       &written, nullptr) &&
                             written == bytes.size());
}

// Counts every match, including "." and ".." when the pattern matches them; returns 0 when nothing
// matches.
int countFiles(const std::string& folder, const char* pattern) {
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA((folder + "\\" + pattern).c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) {
        return 0;
    }
    int n = 0;
    do {
        ++n;
    } while (FindNextFileA(find, &data));
    FindClose(find);
    return n;
}

void removeTree(const std::string& root) {
    // SHFileOperationA reads pFrom as a list ended by an empty name, so the path needs two NULs
    // after it.
    std::string from = root + std::string(2, '\0'); // a list of one, ended by two NULs
    SHFILEOPSTRUCTA removal{};
    removal.wFunc = FO_DELETE;
    removal.pFrom = from.c_str();
    // The flags suppress the confirmation, progress and error dialogs, and the call's result is
    // not checked.
    removal.fFlags = FOF_NOCONFIRMATION | FOF_SILENT | FOF_NOERRORUI;
    SHFileOperationA(&removal);
}

} // namespace bench
