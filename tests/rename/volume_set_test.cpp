/*
 * Tests three pieces of the volume-set code against fake files and a fake lister. parseVolumeName
 * reads a volume's naming, stem and number from a path, and volumePath and volumeFileName form the
 * other volumes' names from that. surveySet starts from the first volume's member and fetches each
 * further volume through a callback. It returns either every member in order, or a fault with the
 * path and number where it stopped. surveyFromLaterVolume checks by name alone whether a later
 * volume's first volume is present, and moveTogether renames a list of files, undoing the renames
 * already made when one is refused.
 */
#include "rename/move_together.h"
#include "rename/volume_name.h"
#include "rename/volume_set.h"

#include "tests/rename/fake_files.h"
#include "tests/rename/fake_volumes.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using rr::archiver::Listing;
using rr::platform::FileStamp;
using rr::rename::Member;
using rr::rename::Move;
using rr::rename::MovesResult;
using rr::rename::SetFault;
using rr::rename::SetSurvey;
using rr::rename::VolumeName;
using rr::rename::VolumeNaming;
using rr::test::End;
using rr::test::FakeFiles;
using rr::test::FakeLister;

// --- Naming ---------------------------------------------------------------------------------

struct NamingCase {
    // The path that is parsed; the fields below it hold the naming, stem and volume number
    // expected from it.
    std::string path;
    VolumeNaming naming;
    std::string stem;
    unsigned number;
    // The names of volumes 2 and 3, and of volume 1 under the stem "setup".
    std::string second;
    std::string third;
    std::string renamedFirst;
};

TEST(VolumeName, ParsesEitherNamingAndNamesTheOtherVolumesAlike) {
    // part7 shows that the number is read from the name, while the other volumes are still formed
    // from 1 upward in the width of its digits.
    const NamingCase cases[] = {
        {"D:\\d\\x.part1.rar", VolumeNaming::kParts, "x", 1, "D:\\d\\x.part2.rar",
         "D:\\d\\x.part3.rar", "setup.part1.rar"},
        {"D:\\d\\x.part01.rar", VolumeNaming::kParts, "x", 1, "D:\\d\\x.part02.rar",
         "D:\\d\\x.part03.rar", "setup.part01.rar"},
        // Letter case of the numbering is kept; the part word is found in any case.
        {"D:\\d\\X.PART001.RAR", VolumeNaming::kParts, "X", 1, "D:\\d\\X.PART002.RAR",
         "D:\\d\\X.PART003.RAR", "setup.PART001.RAR"},
        {"D:\\d\\x.part7.rar", VolumeNaming::kParts, "x", 7, "D:\\d\\x.part2.rar",
         "D:\\d\\x.part3.rar", "setup.part1.rar"},
        {"D:\\d\\x.rar", VolumeNaming::kOldStyle, "x", 1, "D:\\d\\x.r00", "D:\\d\\x.r01",
         "setup.rar"},
        {"D:\\d\\X.RAR", VolumeNaming::kOldStyle, "X", 1, "D:\\d\\X.R00", "D:\\d\\X.R01",
         "setup.RAR"},
        // A stem with dots and two-byte characters; a part word without digits, or part0, is
        // the older naming's first volume.
        {"D:\\游戏\\合集.v2.part1.rar", VolumeNaming::kParts, "合集.v2", 1,
         "D:\\游戏\\合集.v2.part2.rar", "D:\\游戏\\合集.v2.part3.rar", "setup.part1.rar"},
        {"D:\\d\\x.part.rar", VolumeNaming::kOldStyle, "x.part", 1, "D:\\d\\x.part.r00",
         "D:\\d\\x.part.r01", "setup.rar"},
        {"D:\\d\\x.part0.rar", VolumeNaming::kOldStyle, "x.part0", 1, "D:\\d\\x.part0.r00",
         "D:\\d\\x.part0.r01", "setup.rar"},
        {"D:\\d\\xpart1.rar", VolumeNaming::kOldStyle, "xpart1", 1, "D:\\d\\xpart1.r00",
         "D:\\d\\xpart1.r01", "setup.rar"},
    };
    for (const NamingCase& c : cases) {
        SCOPED_TRACE(c.path);
        std::optional<VolumeName> name = rr::rename::parseVolumeName(c.path);
        ASSERT_TRUE(name);
        EXPECT_EQ(name->naming, c.naming);
        EXPECT_EQ(name->stem, c.stem);
        EXPECT_EQ(name->number, c.number);
        EXPECT_EQ(rr::rename::volumePath(*name, 2), c.second);
        EXPECT_EQ(rr::rename::volumePath(*name, 3), c.third);
        EXPECT_EQ(rr::rename::volumeFileName(*name, 1, "setup"), c.renamedFirst);
    }
    // A later volume of the older naming, and a name not ending in .rar, give no parse.
    EXPECT_FALSE(rr::rename::parseVolumeName("D:\\d\\x.r00"));
    EXPECT_FALSE(rr::rename::parseVolumeName("D:\\d\\x.part1.zip"));
}

// The part naming pads to the width it was parsed with and widens past it, so part01 gives part99
// and then part100. Volume 0, and any volume past kMaxPartVolumes, give nothing.
TEST(VolumeName, NumbersGrowPastTheirWidthAndTheOlderNamingRunsThroughItsLetters) {
    VolumeName parts = *rr::rename::parseVolumeName("D:\\x.part1.rar");
    EXPECT_EQ(rr::rename::volumePath(parts, 9), "D:\\x.part9.rar");
    EXPECT_EQ(rr::rename::volumePath(parts, 10), "D:\\x.part10.rar");
    VolumeName padded = *rr::rename::parseVolumeName("D:\\x.part01.rar");
    EXPECT_EQ(rr::rename::volumePath(padded, 99), "D:\\x.part99.rar");
    EXPECT_EQ(rr::rename::volumePath(padded, 100), "D:\\x.part100.rar");
    EXPECT_FALSE(rr::rename::volumePath(padded, 0));
    EXPECT_FALSE(rr::rename::volumePath(padded, rr::rename::kMaxPartVolumes + 1));

    // In the older naming, volume n for n from 2 to 101 ends in .r plus n - 2 in two digits. So
    // 101 is .r99, and 102 rolls on to the next letter as .s00.
    VolumeName old = *rr::rename::parseVolumeName("D:\\x.rar");
    EXPECT_EQ(rr::rename::volumePath(old, 101), "D:\\x.r99");
    EXPECT_EQ(rr::rename::volumePath(old, 102), "D:\\x.s00");
    EXPECT_EQ(rr::rename::volumePath(old, rr::rename::kMaxOldStyleVolumes), "D:\\x.z99");
    EXPECT_FALSE(rr::rename::volumePath(old, rr::rename::kMaxOldStyleVolumes + 1));
}

// --- The survey -----------------------------------------------------------------------------

class VolumeSet : public testing::Test {
public:
    // Adds one volume to both fakes, with its number, how it ends, and whether it takes up where
    // the volume before left off.
    void volume(const std::string& path, int number, End end, bool fromPrevious = false) {
        rr::test::addVolume(files, lister, path, number, end, fromPrevious);
    }
    void splitSet(const std::vector<std::string>& paths) { rr::test::addSet(files, lister, paths); }
    // The first member is built before lister.listed is cleared, so tests see only the listings
    // the survey makes. The callback gives nullopt for a path the fake has no stamp for, which the
    // survey takes as an absent volume; any other path it lists afresh. firstPath must exist and
    // parse, since both results are dereferenced.
    SetSurvey survey(const std::string& firstPath) {
        Member first{firstPath, *files.stamp(firstPath), lister.list(firstPath)};
        lister.listed.clear();
        return rr::rename::surveySet(*rr::rename::parseVolumeName(firstPath), first, files,
                                     [this](const std::string& path) -> std::optional<Member> {
                                         std::optional<rr::platform::FileStamp> stamp =
                                             files.stamp(path);
                                         if (!stamp) {
                                             return std::nullopt;
                                         }
                                         return Member{path, *stamp, lister.list(path)};
                                     });
    }
    // Volume paths, in the order the survey returned them.
    static std::vector<std::string> paths(const SetSurvey& s) {
        std::vector<std::string> out;
        for (const Member& v : s.volumes) {
            out.push_back(v.path);
        }
        return out;
    }

    FakeFiles files;
    FakeLister lister;
};

// All four sets share one folder before any of them is surveyed, so each survey must keep to its
// own stem. The one-volume set shows that a set may end at its first volume.
TEST_F(VolumeSet, FindsEveryVolumeOfACompleteSetInOrder) {
    const std::vector<std::vector<std::string>> sets = {
        {"D:\\d\\x.part1.rar", "D:\\d\\x.part2.rar", "D:\\d\\x.part3.rar"},
        {"D:\\d\\y.part01.rar", "D:\\d\\y.part02.rar"},
        {"D:\\d\\z.rar", "D:\\d\\z.r00", "D:\\d\\z.r01"},
        {"D:\\d\\single.part1.rar"},
    };
    for (const auto& set : sets) {
        splitSet(set);
    }
    for (const auto& set : sets) {
        SCOPED_TRACE(set.front());
        SetSurvey s = survey(set.front());
        EXPECT_EQ(s.fault, SetFault::kNone) << s.where;
        EXPECT_EQ(paths(s), set);
        EXPECT_EQ(s.members, set);
        // Each further volume is listed once.
        EXPECT_EQ(lister.listed, std::vector<std::string>(set.begin() + 1, set.end()));
    }
}

TEST_F(VolumeSet, AVolumeEndingAtAFileEndIsProvedLastOnlyByItsEndRecord) {
    // part1's end record says more volumes follow and part2's says it is the last, so the set is
    // whole.
    volume("D:\\d\\x.part1.rar", 1, End::kMore);
    volume("D:\\d\\x.part2.rar", 2, End::kLast);
    EXPECT_EQ(survey("D:\\d\\x.part1.rar").fault, SetFault::kNone);

    // The same set with its second volume not yet downloaded: the first one's files all end
    // in it, yet its end record says another volume follows.
    files.remove("D:\\d\\x.part2.rar");
    SetSurvey missing = survey("D:\\d\\x.part1.rar");
    EXPECT_EQ(missing.fault, SetFault::kVolumeMissing);
    EXPECT_EQ(missing.where, "D:\\d\\x.part2.rar");
    EXPECT_EQ(missing.number, 2U);
    EXPECT_TRUE(missing.volumes.empty());

    // Archivers of the older naming write no end record: a volume that does not tell, whose
    // last file does not go on, ends its set when no file holds the next volume's name.
    volume("D:\\d\\y.rar", 1, End::kSplit);
    volume("D:\\d\\y.r00", 2, End::kUntold, true);
    EXPECT_EQ(survey("D:\\d\\y.rar").fault, SetFault::kNone);
    // The fake keeps folders in ASCII lower case. A folder at the next volume's name claims that
    // place, so the set can no longer be proved ended.
    files.directories.insert("d:\\d\\y.r01");
    EXPECT_EQ(survey("D:\\d\\y.rar").fault, SetFault::kExtraClaim);
    // One whose last file goes on lacks the next volume.
    volume("D:\\d\\z.rar", 1, End::kSplit);
    volume("D:\\d\\z.r00", 2, End::kSplit, true);
    SetSurvey cut = survey("D:\\d\\z.rar");
    EXPECT_EQ(cut.fault, SetFault::kVolumeMissing);
    EXPECT_EQ(cut.where, "D:\\d\\z.r01");
}

// One way to spoil the base set: a label, the change made after splitSet, and the fault and path
// the survey should then report.
struct FaultCase {
    std::string what;
    std::function<void(VolumeSet&)> arrange;
    SetFault fault;
    std::string where;
};

TEST_F(VolumeSet, LeavesASetThatIsNotProvedWhole) {
    // The set as arranged: x.part1.rar, x.part2.rar, x.part3.rar, each split into the next.
    const std::string p1 = "D:\\d\\x.part1.rar", p2 = "D:\\d\\x.part2.rar",
                      p3 = "D:\\d\\x.part3.rar", p4 = "D:\\d\\x.part4.rar";
    // Extra claims are reported at the path that claims a place beside or past the set, as part02
    // beside part2, or part3 after a volume whose end record says it is the last. A wrong file in
    // a place is reported at that place.
    const FaultCase cases[] = {
        {"middle volume missing", [&](VolumeSet& t) { t.files.remove(p2); },
         SetFault::kVolumeMissing, p2},
        {"last volume missing", [&](VolumeSet& t) { t.files.remove(p3); }, SetFault::kVolumeMissing,
         p3},
        {"last volume still goes on", [&](VolumeSet& t) { t.volume(p3, 3, End::kSplit, true); },
         SetFault::kVolumeMissing, p4},
        {"a file after the last", [&](VolumeSet& t) { t.volume(p4, 4, End::kLast); },
         SetFault::kExtraClaim, p4},
        {"a folder after the last",
         [&](VolumeSet& t) { t.files.directories.insert(rr::cp936::asciiLower(p4)); },
         SetFault::kExtraClaim, p4},
        {"the same number in another width",
         [&](VolumeSet& t) { t.files.addFile("D:\\d\\x.part02.rar"); }, SetFault::kExtraClaim,
         "D:\\d\\x.part02.rar"},
        {"the number after the last in another width",
         [&](VolumeSet& t) { t.files.addFile("D:\\d\\x.part04.rar"); }, SetFault::kExtraClaim,
         "D:\\d\\x.part04.rar"},
        {"a volume of another number in a place",
         [&](VolumeSet& t) { t.volume(p2, 5, End::kSplit, true); }, SetFault::kNotInPlace, p2},
        {"an archive that is no volume in a place",
         [&](VolumeSet& t) { t.lister.add(p2, {"data.bin"}); }, SetFault::kNotInPlace, p2},
        {"a volume that does not take up where the one before left off",
         [&](VolumeSet& t) { t.volume(p2, 2, End::kSplit, false); }, SetFault::kNotInPlace, p2},
        {"a volume that cannot be read",
         [&](VolumeSet& t) { t.lister.fail(p2, rr::archiver::ListingFailure::kCannotOpen); },
         SetFault::kUnreadable, p2},
        {"a volume without a number", [&](VolumeSet& t) { t.volume(p2, 0, End::kSplit, true); },
         SetFault::kNumberUnknown, p2},
        {"a folder in a place",
         [&](VolumeSet& t) {
             // A folder in the second volume's place counts as that volume missing, not as an
             // extra claim.
             t.files.remove(p2);
             t.files.directories.insert(rr::cp936::asciiLower(p2));
         },
         SetFault::kVolumeMissing, p2},
        {"the first volume is a later one of its set",
         [&](VolumeSet& t) { t.volume(p1, 4, End::kSplit); }, SetFault::kStartsElsewhere, p1},
        {"an end record says the set ended early",
         [&](VolumeSet& t) { t.volume(p2, 2, End::kLast, true); }, SetFault::kExtraClaim, p3},
    };
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.what);
        VolumeSet& t = *this;
        // Each case starts from new fakes, since earlier cases removed files or changed listings.
        t.files = FakeFiles{};
        t.lister = FakeLister{};
        splitSet({p1, p2, p3});
        c.arrange(t);
        SetSurvey s = survey(p1);
        EXPECT_EQ(s.fault, c.fault);
        EXPECT_EQ(s.where, c.where);
        // Whatever the fault, the survey returns no volumes.
        EXPECT_TRUE(s.volumes.empty());
    }
}

// surveyFromLaterVolume looks only at names in the fake files, not at listings. With no first
// volume in either width the fault is kFirstMissing, reported at the later volume itself. With
// part01 or part1 present it gives kNone, leaving the set to that first volume.
TEST_F(VolumeSet, KnowsALaterVolumeWhoseSetHasNoFirstVolumeHere) {
    files.addFile("D:\\d\\x.part2.rar");
    files.addFile("D:\\d\\x.part3.rar");
    auto later = [&](const std::string& path) {
        return rr::rename::surveyFromLaterVolume(*rr::rename::parseVolumeName(path), path, files);
    };
    SetSurvey s = later("D:\\d\\x.part3.rar");
    EXPECT_EQ(s.fault, SetFault::kFirstMissing);
    EXPECT_EQ(s.where, "D:\\d\\x.part3.rar");

    // The first volume is there, in this width or another: the set is dealt with there.
    files.addFile("D:\\d\\x.part01.rar");
    EXPECT_EQ(later("D:\\d\\x.part3.rar").fault, SetFault::kNone);
    files.remove("D:\\d\\x.part01.rar");
    files.addFile("D:\\d\\x.part1.rar");
    EXPECT_EQ(later("D:\\d\\x.part3.rar").fault, SetFault::kNone);
}

// --- Moving together ------------------------------------------------------------------------

// Files whose rename is refused, as for a volume another program holds open.
class LockingFiles : public FakeFiles {
public:
    std::set<std::string> locked;
    // A path in lockedAfterMove locks its new name once it is moved, so moving it back fails and
    // the file is stranded.
    std::set<std::string> lockedAfterMove;
    bool rename(const std::string& from, const std::string& to) override {
        if (locked.count(from) != 0) {
            return false;
        }
        bool moved = FakeFiles::rename(from, to);
        if (moved && lockedAfterMove.count(from) != 0) {
            locked.insert(to);
        }
        return moved;
    }
};

class MoveTogether : public testing::Test {
protected:
    // Three moves, from x.partN.rar to setup.partN.rar, each carrying the stamp taken when its
    // file was added, which moveTogether compares.
    void SetUp() override {
        for (int i = 1; i <= 3; ++i) {
            std::string from = "D:\\d\\x.part" + std::to_string(i) + ".rar";
            files.addFile(from);
            moves.push_back(
                {from, "D:\\d\\setup.part" + std::to_string(i) + ".rar", *files.stamp(from)});
        }
    }
    // Gives false only when some move's file is absent under the wanted names and present under
    // the other; a file under both names, or under neither, does not make it false.
    bool allUnder(bool newNames) const {
        for (const Move& m : moves) {
            if (files.has(newNames ? m.to : m.from) || !files.has(newNames ? m.from : m.to)) {
                continue;
            }
            return false;
        }
        return true;
    }

    LockingFiles files;
    std::vector<Move> moves;
};

TEST_F(MoveTogether, MovesEveryFile) {
    EXPECT_EQ(rr::rename::moveTogether(files, moves).result, MovesResult::kDone);
    EXPECT_TRUE(allUnder(true));
}

// The third file is locked, so failedAt is its index 2. The first two renames are undone, leaving
// nothing stranded.
TEST_F(MoveTogether, UndoesTheMovesMadeWhenALaterOneIsRefused) {
    files.locked.insert(moves[2].from);
    rr::rename::MovesOutcome outcome = rr::rename::moveTogether(files, moves);
    EXPECT_EQ(outcome.result, MovesResult::kRefused);
    EXPECT_EQ(outcome.failedAt, 2U);
    EXPECT_TRUE(outcome.stranded.empty());
    EXPECT_TRUE(allUnder(false));
}

// Touching the second file changes its stamp. The result is kChanged at index 1, with every file
// under its old name.
TEST_F(MoveTogether, MovesNothingWhenAFileChangedSinceItWasListed) {
    files.touch(moves[1].from);
    rr::rename::MovesOutcome outcome = rr::rename::moveTogether(files, moves);
    EXPECT_EQ(outcome.result, MovesResult::kChanged);
    EXPECT_EQ(outcome.failedAt, 1U);
    EXPECT_TRUE(allUnder(false));
}

// The first file moves and then its new name locks, so undoing it fails once the third rename is
// refused. stranded holds that move, while the second file is moved back.
TEST_F(MoveTogether, NamesTheFilesThatCouldNotBeMovedBack) {
    files.lockedAfterMove.insert(moves[0].from);
    files.locked.insert(moves[2].from);
    rr::rename::MovesOutcome outcome = rr::rename::moveTogether(files, moves);
    EXPECT_EQ(outcome.result, MovesResult::kRefused);
    ASSERT_EQ(outcome.stranded.size(), 1U);
    EXPECT_EQ(outcome.stranded[0].to, moves[0].to);
    EXPECT_TRUE(files.has(moves[0].to));
    EXPECT_TRUE(files.has(moves[1].from));
}

} // namespace
