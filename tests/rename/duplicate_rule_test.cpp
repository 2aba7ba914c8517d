/*
 * Tests judgeHolder, which compares an archive with the file at another path (D:\setup.rar here)
 * and reports a HolderKind. The fixture's fakes record what was held open and which paths were
 * listed.
 */
#include "rename/duplicate_rule.h"

#include "tests/rename/fake_files.h"

#include <gtest/gtest.h>

namespace {

using rr::archiver::ListingFailure;
using rr::platform::HolderKind;
using rr::test::FakeFiles;
using rr::test::FakeLister;

// The bytes decide; the holder is listed only when they differ, to tell a damaged archive from
// any other file.
class JudgeHolder : public testing::Test {
protected:
    // The stamp is taken when judge() is called, so it matches the file unless a test touches it
    // afterwards.
    rr::platform::HolderCheck judge() {
        rr::rename::Member archive{"D:\\a.rar", *files.stamp("D:\\a.rar"),
                                   rr::archiver::Listing::of({})};
        return rr::rename::judgeHolder(archive, "D:\\setup.rar", files, looks);
    }

    FakeFiles files;
    FakeLister lister;
    rr::rename::Inspection looks{files, lister, nullptr};
};

TEST_F(JudgeHolder, SameBytesAreACopyHeldWithoutAListing) {
    files.addFile("D:\\a.rar", "bytes");
    files.addFile("D:\\setup.rar", "bytes");
    {
        rr::platform::HolderCheck check = judge();
        EXPECT_EQ(check.kind, HolderKind::kCopy);
        // The matching copy stays held, under its folded key, for as long as the check is alive;
        // leaving the block releases it.
        EXPECT_EQ(files.held.count("d:\\setup.rar"), 1U);
    }
    EXPECT_TRUE(files.held.empty());
    EXPECT_TRUE(lister.listed.empty());
}

TEST_F(JudgeHolder, OtherBytesAreAnotherFileOrADamagedArchive) {
    files.addFile("D:\\a.rar", "bytes");
    files.addFile("D:\\setup.rar", "byt");
    lister.add("D:\\setup.rar", {"setup.exe"});
    EXPECT_EQ(judge().kind, HolderKind::kDifferent);
    EXPECT_EQ(lister.listed, std::vector<std::string>{"D:\\setup.rar"});

    // A listing that gave entries but ended as damaged counts the same as one that failed outright
    // as damaged.
    lister.listings.at("D:\\setup.rar").endedWith = ListingFailure::kDamaged;
    EXPECT_EQ(judge().kind, HolderKind::kDamagedArchive);
    lister.fail("D:\\setup.rar", ListingFailure::kDamaged);
    EXPECT_EQ(judge().kind, HolderKind::kDamagedArchive);
    // Any other end of its listing is no reason to call it damaged.
    for (ListingFailure failure : {ListingFailure::kCannotOpen, ListingFailure::kPassword,
                                   ListingFailure::kNotArchive, ListingFailure::kTimedOut}) {
        lister.fail("D:\\setup.rar", failure);
        EXPECT_EQ(judge().kind, HolderKind::kDifferent) << static_cast<int>(failure);
    }
    EXPECT_TRUE(files.held.empty());
}

TEST_F(JudgeHolder, AnArchiveChangedSinceItsStampIsNoGroundForAnything) {
    files.addFile("D:\\a.rar", "bytes");
    files.addFile("D:\\setup.rar", "bytes");
    rr::rename::Member archive{"D:\\a.rar", *files.stamp("D:\\a.rar"),
                               rr::archiver::Listing::of({})};
    // Raising the write time after the stamp was taken makes the stored stamp stale, even though
    // the bytes still match.
    files.touch("D:\\a.rar");
    EXPECT_EQ(rr::rename::judgeHolder(archive, "D:\\setup.rar", files, looks).kind,
              HolderKind::kArchiveChanged);
}

} // namespace
