#include "rename/duplicate_rule.h"

#include "tests/rename/fake_files.h"

#include <gtest/gtest.h>

namespace {

using rr::archiver::Continuation;
using rr::archiver::ListedEntry;
using rr::archiver::Listing;
using rr::archiver::ListingFailure;
using rr::rename::compareListings;
using rr::rename::Kinship;
using rr::test::FakeFiles;
using rr::test::FakeLister;

Listing listing(const std::vector<ListedEntry>& entries) {
    Listing l;
    l.result = static_cast<int>(entries.size());
    l.failure = ListingFailure::kNone;
    l.entries = entries;
    return l;
}

ListedEntry entry(const std::string& name, std::uint64_t size, const std::string& checksum) {
    return FakeLister::entry(name, size, checksum);
}

const std::vector<ListedEntry> kTwo = {entry("setup.exe", 100, "0A1B2C3D"),
                                       entry("docs\\readme.txt", 7, "DEADBEEF")};

struct ListingCase {
    const char* name;
    std::function<void(Listing&)> change; // made to the second of two listings of kTwo
    Kinship expected;
};

class ListingsProve : public testing::TestWithParam<ListingCase> {};

TEST_P(ListingsProve, WhatTheyCan) {
    Listing first = listing(kTwo);
    Listing second = listing(kTwo);
    GetParam().change(second);
    EXPECT_EQ(compareListings(first, second), GetParam().expected);
    EXPECT_EQ(compareListings(second, first), GetParam().expected) << "either way round";
}

std::string caseName(const testing::TestParamInfo<ListingCase>& info) {
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ListingsProve,
    testing::Values(
        ListingCase{"Same", [](Listing&) {}, Kinship::kDuplicate},
        ListingCase{"SameInAnotherOrder", [](Listing& l) { std::swap(l.entries[0], l.entries[1]); },
                    Kinship::kDuplicate},
        ListingCase{"CrcNotAsAListingShowsIt",
                    [](Listing& l) { l.entries[1].checksum = "deadbeef"; }, Kinship::kInDoubt},
        ListingCase{"OtherName", [](Listing& l) { l.entries[0].name = "Setup.exe"; },
                    Kinship::kDifferent},
        ListingCase{"OtherSize", [](Listing& l) { l.entries[0].size = 101; }, Kinship::kDifferent},
        ListingCase{"OtherCrc", [](Listing& l) { l.entries[0].checksum = "0A1B2C3E"; },
                    Kinship::kDifferent},
        ListingCase{"OneMoreEntry",
                    [](Listing& l) {
                        l.entries.push_back(entry("x.dll", 1, "00000000"));
                        l.result = 3;
                    },
                    Kinship::kDifferent},
        ListingCase{"OneEntryFewer",
                    [](Listing& l) {
                        l.entries.pop_back();
                        l.result = 1;
                    },
                    Kinship::kDifferent},
        ListingCase{"UnknownSize", [](Listing& l) { l.entries[0].size.reset(); },
                    Kinship::kInDoubt},
        ListingCase{"HashInsteadOfCrc", [](Listing& l) { l.entries[0].checksum = "BLAKE2sp"; },
                    Kinship::kInDoubt},
        ListingCase{"NoChecksum", [](Listing& l) { l.entries[0].checksum.clear(); },
                    Kinship::kInDoubt},
        ListingCase{"ADoubtfulEntryBesideADifferentOne",
                    [](Listing& l) {
                        l.entries[0].checksum = "BLAKE2sp";
                        l.entries[1].size = 8;
                    },
                    Kinship::kDifferent},
        ListingCase{"AVolume", [](Listing& l) { l.isVolume = true; }, Kinship::kInDoubt},
        ListingCase{"AnEntryGoingOnInTheNextVolume",
                    [](Listing& l) { l.entries[0].continuation = Continuation::kOntoNext; },
                    Kinship::kInDoubt},
        ListingCase{"DamagedListing", [](Listing& l) { l.failure = ListingFailure::kDamaged; },
                    Kinship::kInDoubt},
        ListingCase{"NoListing",
                    [](Listing& l) {
                        l = Listing{};
                        l.failure = ListingFailure::kCannotOpen;
                    },
                    Kinship::kInDoubt}),
    caseName);

TEST(ListingsProve, TwoHashesOfTheSameNameProveNothing) {
    Listing a = listing({entry("setup.exe", 100, "BLAKE2sp")});
    EXPECT_EQ(compareListings(a, a), Kinship::kInDoubt);
}

// The bytes are read only when the sizes agree, and the holder is listed only when the bytes
// do not settle it.
class JudgeTakenName : public testing::Test {
protected:
    rr::rename::StampedFile stamped(const std::string& path) { return {path, *files.stamp(path)}; }
    Kinship judge() {
        return rr::rename::judgeTakenName(stamped("D:\\a.rar"), lister.listings.at("D:\\a.rar"),
                                          stamped("D:\\setup.rar"), files, lister);
    }

    FakeFiles files;
    FakeLister lister;
};

TEST_F(JudgeTakenName, SameBytesNeedNoListing) {
    files.addFile("D:\\a.rar", "bytes");
    files.addFile("D:\\setup.rar", "bytes");
    lister.addEntries("D:\\a.rar", kTwo);
    EXPECT_EQ(judge(), Kinship::kDuplicate);
    EXPECT_TRUE(lister.listed.empty());
}

TEST_F(JudgeTakenName, OtherSizesAreNotReadButListed) {
    files.addFile("D:\\a.rar", "bytes");
    files.addFile("D:\\setup.rar", "longer bytes");
    lister.addEntries("D:\\a.rar", kTwo);
    lister.addEntries("D:\\setup.rar", kTwo);
    EXPECT_EQ(judge(), Kinship::kDuplicate);
    EXPECT_TRUE(files.compared.empty());
    EXPECT_EQ(lister.listed, std::vector<std::string>{"D:\\setup.rar"});
}

TEST_F(JudgeTakenName, UnreadableBytesOfTheSameSizeAreDoubtEvenWhenListingsAgree) {
    files.addFile("D:\\a.rar", "bytes");
    files.addFile("D:\\setup.rar", "bytes");
    files.makeUnreadable("D:\\setup.rar");
    lister.addEntries("D:\\a.rar", kTwo);
    lister.addEntries("D:\\setup.rar", kTwo);
    EXPECT_EQ(judge(), Kinship::kInDoubt);
}

TEST_F(JudgeTakenName, AFileThatIsNoArchiveIsAnotherFile) {
    files.addFile("D:\\a.rar", "bytes");
    files.addFile("D:\\setup.rar", "text of a note");
    lister.addEntries("D:\\a.rar", kTwo);
    lister.fail("D:\\setup.rar", ListingFailure::kNotArchive);
    EXPECT_EQ(judge(), Kinship::kDifferent);
}

TEST_F(JudgeTakenName, AHolderThatCannotBeListedIsDoubt) {
    files.addFile("D:\\a.rar", "bytes");
    files.addFile("D:\\setup.rar", "other bytes");
    lister.addEntries("D:\\a.rar", kTwo);
    for (ListingFailure failure :
         {ListingFailure::kCannotOpen, ListingFailure::kDamaged, ListingFailure::kTimedOut,
          ListingFailure::kPassword, ListingFailure::kNoArchiver, ListingFailure::kUnreadable}) {
        lister.fail("D:\\setup.rar", failure);
        EXPECT_EQ(judge(), Kinship::kInDoubt) << static_cast<int>(failure);
    }
}

} // namespace
