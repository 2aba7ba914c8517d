// What stands under a taken name, told by the real file system: only a plain file of the same
// bytes is a copy, and it stays held, refusing writes and deletion, while its check is kept.

#include "platform/file_operations_win.h"

#include "support/window_test_support.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

namespace {

using rr::platform::HolderKind;

class HolderCheck : public testing::Test {
protected:
    rr::platform::HolderCheck check(const std::string& holder) {
        return files.checkHolder(archive, *files.stamp(archive), holder);
    }

    rr::test::TempFolder folder;
    rr::platform::WindowsFileOperations files;
    std::string archive = folder.addFile("a.rar", "the archive's bytes");
};

TEST_F(HolderCheck, WhatHoldsTheName) {
    struct Case {
        const char* name;
        std::string content;
        HolderKind kind;
    };
    const Case cases[] = {
        {"same.rar", "the archive's bytes", HolderKind::kCopy},
        {"sameSize.rar", "the archive's bytez", HolderKind::kDifferent},
        {"cut.rar", "the archive", HolderKind::kDifferent},
        {"empty.rar", "", HolderKind::kDifferent},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(check(folder.addFile(c.name, c.content)).kind, c.kind) << c.name;
    }
    EXPECT_EQ(check(folder.addFolder("folder.rar")).kind, HolderKind::kFolder);
    EXPECT_EQ(check(folder.path() + "\\missing.rar").kind, HolderKind::kUnreadable);
}

TEST_F(HolderCheck, ACopyIsHeldRefusingWritesAndDeletionWhileItsCheckIsKept) {
    std::string copy = folder.addFile("same.rar", "the archive's bytes");
    {
        rr::platform::HolderCheck held = check(copy);
        ASSERT_EQ(held.kind, HolderKind::kCopy);
        ASSERT_TRUE(held.hold);
        EXPECT_FALSE(DeleteFileA(copy.c_str()));
        EXPECT_FALSE(MoveFileA(copy.c_str(), (folder.path() + "\\moved.rar").c_str()));
        HANDLE writer = CreateFileA(copy.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        EXPECT_EQ(writer, INVALID_HANDLE_VALUE);
        if (writer != INVALID_HANDLE_VALUE) {
            CloseHandle(writer);
        }
        // The archive itself is free to go to the Recycle Bin meanwhile.
        EXPECT_TRUE(files.recycle(archive));
    }
    EXPECT_TRUE(DeleteFileA(copy.c_str()));
}

TEST_F(HolderCheck, NothingIsProvedOfAChangedArchiveItselfOrALockedHolder) {
    rr::platform::FileStamp before = *files.stamp(archive);
    std::string copy = folder.addFile("same.rar", "the archive's bytes");
    HANDLE writer = CreateFileA(archive.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(writer, "more", 4, &written, nullptr);
    CloseHandle(writer);
    EXPECT_EQ(files.checkHolder(archive, before, copy).kind, HolderKind::kArchiveChanged);

    // Another name of the archive itself.
    std::string link = folder.path() + "\\hard.rar";
    ASSERT_TRUE(CreateHardLinkA(link.c_str(), archive.c_str(), nullptr));
    EXPECT_EQ(check(link).kind, HolderKind::kSelf);

    HANDLE lock = CreateFileA(copy.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(lock, INVALID_HANDLE_VALUE);
    EXPECT_EQ(check(copy).kind, HolderKind::kUnreadable);
    CloseHandle(lock);
}

TEST_F(HolderCheck, ALinkIsNoCopyWhateverItPointsAt) {
    std::string copy = folder.addFile("same.rar", "the archive's bytes");
    std::string link = folder.path() + "\\link.rar";
    // Wine reports success without a link to be seen; Windows needs a privilege or
    // developer mode for it.
    if (!CreateSymbolicLinkA(link.c_str(), copy.c_str(), 0) ||
        GetFileAttributesA(link.c_str()) == INVALID_FILE_ATTRIBUTES) {
        GTEST_SKIP() << "this system makes no symbolic link here";
    }
    EXPECT_EQ(check(link).kind, HolderKind::kLink);
}

} // namespace
