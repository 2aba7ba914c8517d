// The walk on a real disk through the Windows lister: names in code page 936 (and those it
// cannot hold) and the order as a plain FindFirstFileA walk gives them, ids from a listing that
// match the ids of the folders' own opens, and loops.

#include "platform/directory_lister_win.h"
#include "rename/directory_scan.h"
#include "support/window_test_support.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace {

using rr::platform::DirectoryEntry;
using rr::platform::joinPath;

// The walk as FindFirstFileA alone makes it: files of a folder first, folders level by level.
std::vector<std::string> plainWalk(const std::string& root) {
    std::vector<std::string> files;
    std::deque<std::string> queue{root};
    while (!queue.empty()) {
        std::string dir = queue.front();
        queue.pop_front();
        WIN32_FIND_DATAA data;
        HANDLE find = FindFirstFileA(joinPath(dir, "*.*").c_str(), &data);
        if (find == INVALID_HANDLE_VALUE) {
            continue;
        }
        do {
            std::string name = data.cFileName;
            if (name == "." || name == "..") {
                continue;
            }
            if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
                queue.push_back(joinPath(dir, name));
            } else {
                files.push_back(joinPath(dir, name));
            }
        } while (FindNextFileA(find, &data));
        FindClose(find);
    }
    return files;
}

// Makes a file whose name code page 936 cannot hold.
void addWideFile(const std::wstring& path) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    CloseHandle(file);
}

std::wstring wide(const std::string& ascii) {
    return std::wstring(ascii.begin(), ascii.end());
}

} // namespace

TEST(WindowsDirectoryLister, WalksAsFindFirstFileADoes) {
    rr::test::TempFolder folder;
    const std::string& root = folder.path();
    folder.addFile("b.rar");
    folder.addFile("游戏.rar");
    folder.addFile("游戏\\第一份.rar");
    folder.addFile("游戏\\大文件\\download.part1.rar");
    folder.addFile("a\\z.rar");
    folder.addFolder("empty");
    // Thai letters, which code page 936 lacks, in a file's name and in a folder's.
    addWideFile(wide(root) + L"\\\u0e01.rar");
    ASSERT_TRUE(CreateDirectoryW((wide(root) + L"\\\u0e02").c_str(), nullptr));
    addWideFile(wide(root) + L"\\\u0e02\\inside.rar");

    rr::platform::WindowsDirectoryLister lister;
    std::vector<std::string> found;
    rr::rename::scanDirectory(root, lister, found);

    EXPECT_EQ(found, plainWalk(root));
    for (const char* name :
         {"\\游戏.rar", "\\游戏\\第一份.rar", "\\游戏\\大文件\\download.part1.rar"}) {
        EXPECT_NE(std::find(found.begin(), found.end(), root + name), found.end()) << name;
    }
}

TEST(WindowsDirectoryLister, AListingGivesEachFolderTheIdItsOwnOpenGives) {
    rr::test::TempFolder folder;
    folder.addFolder("one");
    folder.addFolder("游戏");
    folder.addFile("f.rar");
    rr::platform::WindowsDirectoryLister lister;
    lister.startWalk();
    ASSERT_TRUE(lister.folderId(folder.path()).has_value());

    std::vector<DirectoryEntry> folders;
    EXPECT_TRUE(lister.list(folder.path(), [&](const DirectoryEntry& entry) {
        if (entry.isDirectory && entry.name != "." && entry.name != "..") {
            folders.push_back(entry);
        }
    }));

    ASSERT_EQ(folders.size(), 2u);
    for (const DirectoryEntry& entry : folders) {
        ASSERT_TRUE(entry.id.has_value()) << entry.name;
        std::optional<rr::platform::FolderId> own =
            lister.folderId(joinPath(folder.path(), entry.name));
        ASSERT_TRUE(own.has_value()) << entry.name;
        EXPECT_EQ(entry.id->low, own->low) << entry.name;
        EXPECT_EQ(entry.id->high, own->high) << entry.name;
        EXPECT_EQ(entry.id->volume, own->volume) << entry.name;
    }
}

TEST(WindowsDirectoryLister, ADirectoryThatCannotBeListedGivesNothing) {
    rr::test::TempFolder folder;
    folder.addFile("f.rar");
    rr::platform::WindowsDirectoryLister lister;
    for (const std::string& path : {folder.path() + "\\none", folder.path() + "\\f.rar"}) {
        int entries = 0;
        EXPECT_FALSE(lister.list(path, [&](const DirectoryEntry&) { ++entries; })) << path;
        EXPECT_EQ(entries, 0) << path;
        std::vector<std::string> found;
        EXPECT_EQ(rr::rename::scanDirectory(path, lister, found), 0u) << path;
    }
}

TEST(WindowsDirectoryLister, ALoopThroughAHostLinkEndsWithEveryFileOnce) {
    rr::test::TempFolder folder;
    folder.addFile("top.rar");
    folder.addFile("sub\\inner.rar");
    std::string host = rr::test::unixPathOf(folder.path());
    if (host.empty()) {
        GTEST_SKIP() << "host links are made under Wine only";
    }
    // Wine marks a host link as a directory link; whichever guard stops the walk, a loop back to
    // the root must give every file once.
    std::string back = folder.path() + "\\sub\\back";
    ASSERT_TRUE(rr::test::runHostCommand("/bin/ln -s " + host + " " + host + "/sub/back"));
    ASSERT_TRUE(rr::test::pumpUntil(
        [&] { return GetFileAttributesA(back.c_str()) != INVALID_FILE_ATTRIBUTES; }, 10000));

    rr::platform::WindowsDirectoryLister lister;
    std::vector<std::string> found;
    rr::rename::scanDirectory(folder.path(), lister, found);

    EXPECT_EQ(found, (std::vector<std::string>{folder.path() + "\\top.rar",
                                               folder.path() + "\\sub\\inner.rar"}));
}
