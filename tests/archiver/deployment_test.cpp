/*
 * Tests Deployment and the platform helpers beneath it. A Deployment writes the archiver image
 * into a work directory of its own under the temporary directory. It keeps the written file from
 * being written, deleted, moved or replaced while it lives, and removes the directory when it
 * goes. With an empty image, or a temporary directory that cannot be written, it is unusable.
 * holdIfSame holds only an exact byte match, writeNewFile refuses an existing path, and
 * WorkDirectory skips names that already stand and sets a protected single-entry DACL.
 */
#include "archiver/archive_inspector.h"
#include "archiver/deployment.h"
#include "platform/file_io_win.h"
#include "platform/work_directory_win.h"
#include "support/temp_tree_win.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <aclapi.h>

#include <vector>

namespace {

using rr::archiver::Deployment;
using rr::test::readBytes;
using rr::test::TempTree;
using rr::test::writeBytes;

// Points GetTempPathA at `directory` while alive.
class TemporaryDirectoryOverride {
public:
    // Records each variable's old value and whether it was set (a zero length counts as unset),
    // then points it at the directory.
    explicit TemporaryDirectoryOverride(const std::string& directory) {
        for (const char* name : {"TMP", "TEMP"}) {
            char old[MAX_PATH + 1] = {};
            DWORD n = GetEnvironmentVariableA(name, old, sizeof(old));
            saved_.push_back({name, std::string(old, n), n != 0});
            SetEnvironmentVariableA(name, directory.c_str());
        }
    }
    // Variables that were unset are deleted again by passing nullptr, rather than being left set
    // to an empty value.
    ~TemporaryDirectoryOverride() {
        for (const auto& s : saved_) {
            SetEnvironmentVariableA(s.name, s.had ? s.value.c_str() : nullptr);
        }
    }

private:
    struct Saved {
        const char* name;
        std::string value;
        bool had;
    };
    std::vector<Saved> saved_;
};

std::string image() {
    // Bytes that differ along their whole length, of the size the tool's image has.
    std::string bytes(148992, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<char>((i * 131) ^ (i >> 8));
    }
    return bytes;
}

bool isDirectory(const std::string& path) {
    DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool startsWith(const std::string& text, const std::string& start) {
    return text.compare(0, start.size(), start) == 0;
}

class Deployments : public testing::Test {
protected:
    TempTree tree{"deploy to a dir with spaces"};
    // This member is declared after tree, so it points at a directory that already exists. Members
    // are destroyed in reverse order, so TMP and TEMP are restored before the tree goes.
    TemporaryDirectoryOverride temp{tree.path()};
    // Where a stale, planted or other copy of the archiver would stand.
    std::string planted = tree / "myrar.exe";
};

TEST_F(Deployments, EachWritesTheImageIntoAFreshDirectoryOfItsOwn) {
    std::string first;
    {
        Deployment deployment(image());
        ASSERT_TRUE(deployment.usable());
        first = deployment.workDirectory();
        // tree.path() ends with a backslash, so the work directory is a "rarrename-" name directly
        // inside the redirected temporary directory.
        EXPECT_TRUE(startsWith(first, tree.path() + "rarrename-")) << first;
        EXPECT_EQ(deployment.archiverPath(), first + "myrar.exe");
        EXPECT_TRUE(readBytes(deployment.archiverPath()) == image());
        // Another copy of the tool at the same time: a directory and an archiver of its own.
        Deployment other(image());
        ASSERT_TRUE(other.usable());
        EXPECT_NE(other.workDirectory(), first);
    }
    EXPECT_FALSE(isDirectory(first)) << "removed with the archiver";
}

TEST_F(Deployments, APlantedCopyIsNeitherRunNorTouched) {
    // The stand-in archiver, which would list any archive, planted where a copy once stood.
    const std::string stand_in = readBytes(rr::test::hostPath(FAKE_ARCHIVER));
    ASSERT_TRUE(writeBytes(planted, stand_in));
    ASSERT_TRUE(writeBytes(tree / "a.rar", "x"));
    {
        Deployment deployment(image());
        EXPECT_TRUE(deployment.usable());
        EXPECT_NE(deployment.archiverPath(), planted);
    }
    // A program without its image writes nothing and runs nothing, not even the copy there.
    Deployment empty("");
    EXPECT_FALSE(empty.usable());
    // An unusable deployment gives the inspector an empty archiver path, which yields kNoArchiver
    // rather than a run of the planted file.
    rr::archiver::ArchiveInspector inspector(empty.usable() ? empty.archiverPath() : "",
                                             empty.workDirectory());
    const rr::archiver::Listing listing = inspector.list(tree / "a.rar");
    EXPECT_EQ(listing.result(), rr::archiver::kNoListing);
    EXPECT_EQ(listing.failure, rr::archiver::ListingFailure::kNoArchiver);
    EXPECT_TRUE(readBytes(planted) == stand_in);

    // Nor where the temporary directory cannot be written.
    Deployment nowhere(image(), tree / "no such folder\\");
    EXPECT_FALSE(nowhere.usable());
    EXPECT_EQ(nowhere.workDirectory(), "");
}

TEST_F(Deployments, TheArchiverStaysAsWrittenWhileItIsUsed) {
    const std::string stand_in = readBytes(rr::test::hostPath(FAKE_ARCHIVER));
    Deployment deployment(stand_in);
    ASSERT_TRUE(deployment.usable());
    const std::string path = deployment.archiverPath();

    HANDLE writer = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_EQ(writer, INVALID_HANDLE_VALUE) << "opened for writing";
    if (writer != INVALID_HANDLE_VALUE) {
        CloseHandle(writer);
    }
    EXPECT_FALSE(DeleteFileA(path.c_str())) << "deleted";
    EXPECT_FALSE(MoveFileA(path.c_str(), (tree / "moved.exe").c_str())) << "moved away";
    ASSERT_TRUE(writeBytes(tree / "other.exe", "other"));
    EXPECT_FALSE(MoveFileExA((tree / "other.exe").c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING))
        << "replaced";

    // Held so, it still runs.
    rr::archiver::ArchiveInspector inspector(path, deployment.workDirectory());
    EXPECT_EQ(inspector.list(tree / "a.rar").result(), 2);
    EXPECT_TRUE(readBytes(path) == stand_in);
}

TEST(HeldFile, OnlyAFileHoldingExactlyTheBytesIsHeld) {
    TempTree tree;
    const std::string path = tree / "myrar.exe";
    // First the same length as the image but shifted by one byte, then one byte short, then exact:
    // only the exact copy is held.
    ASSERT_TRUE(writeBytes(path, image().substr(1) + "x"));
    EXPECT_FALSE(rr::platform::holdIfSame(path, image()).valid()) << "a byte differs";
    ASSERT_TRUE(writeBytes(path, image().substr(1)));
    EXPECT_FALSE(rr::platform::holdIfSame(path, image()).valid()) << "a byte short";
    ASSERT_TRUE(writeBytes(path, image()));
    EXPECT_TRUE(rr::platform::holdIfSame(path, image()).valid());
    // writeNewFile fails on a path that already exists, and the held file keeps its bytes.
    EXPECT_FALSE(rr::platform::writeNewFile(path, "other")) << "a new file only";
    EXPECT_TRUE(readBytes(path) == image());
}

TEST(WorkDirectory, NeverTakesOverWhatStandsUnderItsName) {
    TempTree tree;
    ASSERT_TRUE(rr::test::makeDirectory(tree / "taken"));
    ASSERT_TRUE(writeBytes(tree / "taken\\planted.txt", "planted"));
    ASSERT_TRUE(writeBytes(tree / "a file", "a file"));
    std::vector<std::string> names = {"taken", "a file", "fresh"};
    std::size_t given = 0;
    {
        // Names come in turn. "taken" is a directory and "a file" is a file, so the third name,
        // "fresh", is the one made.
        rr::platform::WorkDirectory work(tree.path(), [&] { return names[given++ % 3]; });
        EXPECT_EQ(work.path(), tree / "fresh\\");
        ASSERT_TRUE(writeBytes(work.path() + "list-1.txt", "x"));
    }
    // Removal takes the directory and what was written in it, and leaves the directory and the
    // file it skipped.
    EXPECT_FALSE(isDirectory(tree / "fresh")) << "goes away with its files";
    EXPECT_EQ(readBytes(tree / "taken\\planted.txt"), "planted");
    EXPECT_EQ(readBytes(tree / "a file"), "a file");

    // Names that all stand already: no directory at all, rather than one of them.
    rr::platform::WorkDirectory none(tree.path(), [] { return std::string("taken"); });
    EXPECT_EQ(none.path(), "");
}

TEST(WorkDirectory, HasARandomNameAndLetsOnlyTheUserIn) {
    TempTree tree;
    rr::platform::WorkDirectory work(tree.path());
    const std::string name = work.path().substr(tree.path().size());
    // Ten bytes of "rarrename-", sixteen lowercase hex digits and a trailing backslash make 27
    // bytes, so the first non-hex byte after the prefix sits at 26.
    ASSERT_EQ(name.size(), std::string("rarrename-").size() + 16 + 1) << name;
    EXPECT_TRUE(startsWith(name, "rarrename-"));
    EXPECT_EQ(name.find_first_not_of("0123456789abcdef", 10), 26u) << name;
    EXPECT_NE(rr::platform::WorkDirectory(tree.path()).path(), work.path());
    if (rr::test::runsUnderWine()) {
        GTEST_SKIP() << "Wine keeps Unix permissions in place of the descriptor given";
    }

    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_EQ(GetNamedSecurityInfoA(work.path().c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                                    nullptr, nullptr, &dacl, nullptr, &descriptor),
              static_cast<DWORD>(ERROR_SUCCESS));
    ASSERT_NE(dacl, nullptr);
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    GetSecurityDescriptorControl(descriptor, &control, &revision);
    EXPECT_TRUE(control & SE_DACL_PROTECTED) << "nothing inherited from the folders above";
    // A protected DACL with one allowed entry, whose SID must be the process user's, admits no
    // inherited or other entries.
    ASSERT_EQ(dacl->AceCount, 1);
    void* ace = nullptr;
    ASSERT_TRUE(GetAce(dacl, 0, &ace));
    const auto* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(ace);
    EXPECT_EQ(allowed->Header.AceType, ACCESS_ALLOWED_ACE_TYPE);

    HANDLE token = nullptr;
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
    char user[256];
    DWORD size = sizeof(user);
    ASSERT_TRUE(GetTokenInformation(token, TokenUser, user, size, &size));
    CloseHandle(token);
    EXPECT_TRUE(EqualSid(const_cast<DWORD*>(&allowed->SidStart),
                         reinterpret_cast<TOKEN_USER*>(user)->User.Sid))
        << "the one entry is the user's";
    // dacl points into descriptor, so this one LocalFree releases both.
    LocalFree(descriptor);
}

} // namespace
