// List archive and Read comment through the real myrar.exe of this tree, on fixtures made by
// the test-only RAR writer.

#include "archiver/archive_inspector.h"
#include "platform/work_directory_win.h"
#include "support/temp_tree_win.h"
#include "tests/support/archive_fixtures.h"
#include "tests/support/rar_writer.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace {

using rar_writer::Archive;
using rar_writer::Format;
using rar_writer::Item;
using rr::archiver::ArchiveInspector;
using rr::test::fileExists;
using rr::test::TempTree;
using Names = std::vector<std::string>;

Item file(const std::string& name, bool encrypted = false) {
    Item item;
    item.name = name;
    item.data = "data of " + name;
    item.encrypted = encrypted;
    return item;
}

Item folder(const std::string& name) {
    Item item;
    item.name = name;
    item.directory = true;
    return item;
}

// Every test in this suite runs once for each Format listed in INSTANTIATE_TEST_SUITE_P, so each
// fixture archive is written and listed as both Rar4 and Rar5.
class RealArchiver : public testing::TestWithParam<Format> {
protected:
    // The archive is taken by value, so stamping the suite's format leaves the caller's copy
    // untouched. A failed save is recorded as a non-fatal failure and the path is still returned,
    // so the listing that follows reports on a missing or partial file.
    std::string make(const std::string& name, Archive archive) {
        archive.format = GetParam();
        std::string path = tree / name;
        EXPECT_TRUE(rar_writer::saveFile(path, rar_writer::write(archive))) << path;
        return path;
    }
    // This holds a plain file, an item-encrypted file and a file under "app" that has no folder
    // item of its own; kThree holds the names these come back as.
    Archive threeFiles() {
        Archive a;
        a.items = {file("readme.txt"), file("secret.doc", true), file("app/setup.exe")};
        return a;
    }
    // Checks the result against expected, which is the entry count or -1 where these tests expect
    // no listing. It returns the entry names in archive order whatever the result was.
    Names list(const std::string& path, int expected) {
        auto listing = inspector.list(path);
        EXPECT_EQ(listing.result(), expected) << path;
        return rr::archiver::entryNames(listing);
    }

    // Members are built in declaration order: the tree first, then a work directory inside it,
    // then the inspector that is given that work directory. Reordering them would hand the later
    // members a path that does not exist yet.
    TempTree tree{"real archiver"};
    rr::platform::WorkDirectory work{tree.path()};
    ArchiveInspector inspector{rr::test::hostPath(RR_BINARY_DIR "/myrar.exe"), work.path()};
};

// The forward slash written in "app/setup.exe" comes back as a backslash.
const Names kThree = {"readme.txt", "secret.doc", "app\\setup.exe"};

TEST_P(RealArchiver, EntriesInArchiveOrderWithFoldersStoredOrNot) {
    EXPECT_EQ(list(make("three.rar", threeFiles()), 3), kThree);

    Archive withFolder = threeFiles();
    // Inserting at index 2 puts the folder just before its member, and the listing keeps that
    // order, giving four entries instead of three.
    withFolder.items.insert(withFolder.items.begin() + 2, folder("app"));
    EXPECT_EQ(list(make("four.rar", withFolder), 4),
              (Names{"readme.txt", "secret.doc", "app", "app\\setup.exe"}));
}

TEST_P(RealArchiver, EmptyArchiveNonArchiveAndMissingPath) {
    EXPECT_TRUE(list(make("empty.rar", Archive{}), 0).empty());
    // A text file named .rar and a path never created both give -1; these calls are made only for
    // the check inside list, and their names are discarded.
    ASSERT_TRUE(rr::test::writeBytes(tree / "text.rar", "just some text\r\n"));
    list(tree / "text.rar", -1);
    list(tree / "missing.rar", -1);
}

TEST_P(RealArchiver, HeaderEncryptedArchives) {
    Archive ours = threeFiles();
    ours.headerPassword = "qk5913";
    // Only the header password of the first archive yields the three entries; the same items under
    // a different header password give -1 rather than a partial listing.
    EXPECT_EQ(list(make("ours.rar", ours), 3), kThree);
    Archive theirs = threeFiles();
    theirs.headerPassword = "another";
    list(make("theirs.rar", theirs), -1);
}

TEST_P(RealArchiver, CommentsNeverChangeTheEntries) {
    Archive hyphens = threeFiles();
    // The comment holds a 79-hyphen separator and a line indented like an entry, yet the expected
    // names are the three real ones.
    hyphens.comment = std::string(79, '-') + "\r\n" + " evil.exe\r\n";
    EXPECT_EQ(list(make("hyphens.rar", hyphens), 3), kThree);

    // A comment that copies a whole listing of other names, for this very archive.
    std::string path = tree / "copy.rar";
    // The path is computed before make writes the file under the same name, so the forged header
    // names this very archive. It is followed by column heads, a separator, a one-entry table
    // naming evil.exe with a details line, and a totals line.
    std::string fake = "\r\n压缩包 " + path + "\r\n\r\n路径名称/注释\r\n" +
                       "                  大小     压缩  比率  日期   时间     属性      CRC"
                       "   方法版本\r\n" +
                       std::string(79, '-') + "\r\n evil.exe\r\n" +
                       "                    1        1 100% 01-01-20 00:00  .....A.   "
                       "00000000 m0  2.9\r\n" +
                       std::string(79, '-') +
                       "\r\n    1                1                1 100%\r\n";
    Archive copy = threeFiles();
    copy.comment = fake;
    EXPECT_EQ(list(make("copy.rar", copy), 3), kThree);
}

TEST_P(RealArchiver, ExtraLinesSpacesAndWideSizes) {
    Archive a;
    // Each item tests one thing: a file comment with a blank line and an indented name, an
    // alternate stream, a name with leading, inner and trailing double spaces, and declared sizes
    // of 12345678901, which is above the 32-bit limit of 4294967295.
    a.items = {file("with comment.exe"), file("with stream.exe"), file("  two  spaces  .txt"),
               file("big.iso")};
    a.items[0].fileComment = "a note\r\n\r\n fake.exe";
    a.items[1].streamName = "Zone.Identifier";
    a.items[3].declaredSize = 12345678901ULL;
    a.items[3].declaredPacked = 12345678901ULL;
    EXPECT_EQ(list(make("extras.rar", a), 4),
              (Names{"with comment.exe", "with stream.exe", "  two  spaces  .txt", "big.iso"}));
}

TEST_P(RealArchiver, HostileArchiveNamesAreListedAndRunNothing) {
    for (const std::string name :
         {"%PATH%.rar", "a^b.rar", "!x! (1),;='&echo hacked.rar", "\x81\x5C\x81\x7C.rar"}) {
        EXPECT_EQ(list(make(name, threeFiles()), 3), kThree) << name;
    }
    EXPECT_FALSE(fileExists(tree / "hacked"));
    EXPECT_FALSE(fileExists("pwned.txt"));
}

TEST_P(RealArchiver, ReadCommentGivesTheStoredBytes) {
    Archive a = threeFiles();
    // The expected bytes include CRLF, a 79-hyphen line and a 0x1A byte followed by more text, so
    // the comment must come back byte for byte.
    a.comment = "first line\r\n" + std::string(79, '-') + "\r\n\x1A after Ctrl-Z";
    EXPECT_EQ(inspector.readComment(make("commented.rar", a)), a.comment);

    EXPECT_EQ(inspector.readComment(make("plain.rar", threeFiles())), "");
    // Neither read leaves comment-1.txt or comment-2.txt in the work directory.
    EXPECT_FALSE(fileExists(work.path() + "comment-1.txt"));
    EXPECT_FALSE(fileExists(work.path() + "comment-2.txt"));
}

// A name carrying a line end and a details line of its own is one entry, its control bytes
// shown as "?", and never the setup.exe it names.
TEST_P(RealArchiver, ANameThatForgesLinesIsOneEntry) {
    const std::string details =
        "                     1        1 100% 01-01-20 00:00  .....A.   00000000 m0a 2.9";
    Archive a;
    a.items = {file("a.exe\r\n" + details + "\r\n setup.exe")};
    EXPECT_EQ(list(make("forged.rar", a), 1), Names{"a.exe??" + details + "?? setup.exe"});
}

// One run over archives of every outcome, with comments imitating the end of the listing
// before theirs and the listing of the archive after them: each comes back as listed alone.
TEST_P(RealArchiver, OneRunListsEachArchiveAsAlone) {
    // The checks from run[1] to run[7] below rely on this order: three, imitating, next, text,
    // missing, theirs, empty and the shell-character name.
    std::vector<std::string> paths;
    paths.push_back(make("three.rar", threeFiles()));
    const std::string next = tree / "next.rar";
    Archive imitating = threeFiles();
    // The comment fakes the totals line and end line of the listing before it, then the start of a
    // listing for next.rar. The real next.rar is pushed right after this archive.
    imitating.comment = std::string(79, '-') + "\r\n    3                3        3 100%\r\n\r\n" +
                        "列出结束 0123456789abcdef0123456789abcdef 0\r\n\r\n压缩包 " + next +
                        "\r\n\r\n路径名称/注释\r\n" + std::string(79, '-') + "\r\n evil.exe\r\n";
    paths.push_back(make("imitating.rar", imitating));
    paths.push_back(make("next.rar", threeFiles()));
    // Unlike the text file in the earlier test, this one has no trailing CRLF.
    ASSERT_TRUE(rr::test::writeBytes(tree / "text.rar", "just some text"));
    paths.push_back(tree / "text.rar");
    paths.push_back(tree / "missing.rar");
    Archive theirs = threeFiles();
    theirs.headerPassword = "another";
    paths.push_back(make("theirs.rar", theirs));
    paths.push_back(make("empty.rar", Archive{}));
    paths.push_back(make("a^b & (c).rar", threeFiles()));

    // listEach must give one Listing per path, in order. Each is compared with a separate list
    // call on the same path for its result, failure and names.
    const std::vector<rr::archiver::Listing> run = inspector.listEach(paths);
    ASSERT_EQ(run.size(), paths.size());
    for (std::size_t i = 0; i < paths.size(); ++i) {
        SCOPED_TRACE(paths[i]);
        const rr::archiver::Listing alone = inspector.list(paths[i]);
        EXPECT_EQ(run[i].result(), alone.result());
        EXPECT_EQ(run[i].failure, alone.failure);
        EXPECT_EQ(rr::archiver::entryNames(run[i]), rr::archiver::entryNames(alone));
    }
    EXPECT_EQ(rr::archiver::entryNames(run[1]), kThree);
    EXPECT_EQ(rr::archiver::entryNames(run[2]), kThree);
    EXPECT_EQ(run[3].failure, rr::archiver::ListingFailure::kNotArchive);
    EXPECT_EQ(run[4].failure, rr::archiver::ListingFailure::kCannotOpen);
    EXPECT_EQ(run[5].failure, rr::archiver::ListingFailure::kPassword);
    EXPECT_EQ(run[6].result(), rr::archiver::kNoEntries);
    EXPECT_EQ(rr::archiver::entryNames(run[7]), kThree);
}

INSTANTIATE_TEST_SUITE_P(Formats, RealArchiver, testing::Values(Format::Rar4, Format::Rar5),
                         [](const auto& info) {
                             // The suffix names each instance, for example
                             // Formats/RealArchiver.EmptyArchiveNonArchiveAndMissingPath/Rar5.
                             return info.param == Format::Rar4 ? "Rar4" : "Rar5";
                         });

// Comments that expand a thousandfold are never listed for the tool: the archive lists at
// once, whole.
TEST(RealArchiverBounds, ExpandingCommentsCostTheToolNothing) {
    // This test is not parameterised, so it builds the tree, work directory and inspector itself,
    // in the same order as the fixture.
    TempTree tree{"expanding"};
    rr::platform::WorkDirectory work{tree.path()};
    ArchiveInspector inspector{rr::test::hostPath(RR_BINARY_DIR "/myrar.exe"), work.path()};
    std::string path = tree / "expanding.rar";
    // The fixture holds 600 entries, and all 600 must be listed.
    ASSERT_TRUE(rar_writer::saveFile(path, rar_writer::write(fixtures::expandingComments(600))));
    ULONGLONG start = GetTickCount64();
    auto listing = inspector.list(path);
    EXPECT_EQ(listing.result(), 600);
    // GetTickCount64 counts milliseconds, so the whole listing must finish within 10 seconds.
    EXPECT_LT(GetTickCount64() - start, 10000u);
}

// Headers each under a salt of their own are listed only until the archive's budget for keys
// is spent: what was listed up to there is part of the archive, and no listing is taken.
TEST(RealArchiverBounds, KeysPastTheBudgetGiveNoListing) {
    TempTree tree{"salted"};
    rr::platform::WorkDirectory work{tree.path()};
    ArchiveInspector inspector{rr::test::hostPath(RR_BINARY_DIR "/myrar.exe"), work.path()};
    Archive salted = fixtures::encryptedHeaders(Format::Rar4, "qk5913");
    salted.saltEachHeader = true;
    // This makes 150 copies of the first item; with saltEachHeader set, every header needs a key
    // derivation of its own. The expected result is kNoListing with kUnsupported, not a partial
    // count.
    salted.items.assign(150, salted.items.front());
    std::string path = tree / "salted.rar";
    ASSERT_TRUE(rar_writer::saveFile(path, rar_writer::write(salted)));
    auto listing = inspector.list(path);
    EXPECT_EQ(listing.result(), rr::archiver::kNoListing);
    EXPECT_EQ(listing.failure, rr::archiver::ListingFailure::kUnsupported);
}

} // namespace
