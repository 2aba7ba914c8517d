/*
 * Drives the step the rename loop takes on a volume set, and the report rows made from its result,
 * over fake files and a fake lister. The fixture's VolumeSets finds a name from the first entry
 * ending in .exe, and it calls a holder of a new name a duplicate only when that holder's path is
 * in `copies`. runRows plays the loop: it skips rows already dealt with or no longer present, and
 * hands each other row's stamp and listing to actOn. Each test then checks the outcome and which
 * names exist afterwards.
 */
#include "rename/volume_set_report.h"
#include "rename/volume_set_step.h"

#include "platform/cp936_text.h"
#include "rename/new_name.h"
#include "tests/rename/fake_files.h"
#include "tests/rename/fake_volumes.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

using rr::rename::HolderKin;
using rr::rename::Outcome;
using rr::rename::SetAction;
using rr::rename::SetFault;
using rr::rename::VolumeSets;
using rr::test::addSet;
using rr::test::addVolume;
using rr::test::End;
using rr::test::FakeFiles;
using rr::test::FakeLister;

// Files whose rename is refused, as for a volume another program holds open.
class LockingFiles : public FakeFiles {
public:
    // Current paths whose rename is refused; the fake is never asked to move them.
    std::set<std::string> locked;
    bool rename(const std::string& from, const std::string& to) override {
        return locked.count(from) == 0 && FakeFiles::rename(from, to);
    }
};

// Its length goes to newArchiveName with the entry's file name; in these tests setup.exe leads to
// the stem setup.
const std::string kSuffix = ".exe";

class VolumeSetStep : public testing::Test {
protected:
    // The first matching entry's name, as the loop forms it.
    static VolumeSets::NameSearch findName(const std::string&,
                                           const rr::archiver::Listing& listing) {
        VolumeSets::NameSearch search;
        // anyMatched is set on any match, even one that gives no name. So a listing whose matches
        // yield no usable name returns anyMatched true with an empty name (kNameUnusable), and a
        // listing with no match leaves it false (kNoMatch). The first name formed ends the search.
        for (const auto& entry : listing.entries) {
            if (!rr::cp936::endsWith(entry.name, kSuffix, rr::cp936::Case::IgnoreAscii)) {
                continue;
            }
            search.anyMatched = true;
            search.name =
                rr::rename::newArchiveName(rr::rename::entryFileName(entry.name), kSuffix.size());
            if (search.name) {
                return search;
            }
        }
        return search;
    }

    // The loop's part: each row in turn, listed unless already dealt with.
    std::vector<SetAction> runRows(const std::vector<std::string>& rows) {
        std::vector<SetAction> actions;
        // Rows of a set already dealt with are skipped, and so are paths the fake no longer has.
        // Listing here also goes through lister, so lister.listed holds the loop's listings
        // together with the survey's.
        for (const std::string& path : rows) {
            if (steps.isDealtWith(path) || !files.stamp(path)) {
                continue;
            }
            actions.push_back(steps.actOn(path, *files.stamp(path), lister.list(path)));
        }
        return actions;
    }
    // Keeps, in order, only the paths the fake has, so equality with the full list means every one
    // exists.
    std::vector<std::string> present(const std::vector<std::string>& paths) {
        std::vector<std::string> out;
        for (const auto& p : paths) {
            if (files.has(p)) {
                out.push_back(p);
            }
        }
        return out;
    }

    LockingFiles files;
    FakeLister lister;
    // Holders named here are copies of their volume; any other holder is a different file.
    std::set<std::string> copies;
    // Declared after files, lister and copies so that they exist when the step is built from them.
    // The judge reads copies at each call, so a test may change it later.
    VolumeSets steps{
        files, lister, findName, [this](const rr::rename::SetVolume&, const std::string& holder) {
            return copies.count(holder) != 0 ? HolderKin::kDuplicate : HolderKin::kDifferent;
        }};
};

// Three volumes in the one-digit part naming; kNew is the same set under the stem setup.
const std::vector<std::string> kOld = {"D:\\d\\x.part1.rar", "D:\\d\\x.part2.rar",
                                       "D:\\d\\x.part3.rar"};
const std::vector<std::string> kNew = {"D:\\d\\setup.part1.rar", "D:\\d\\setup.part2.rar",
                                       "D:\\d\\setup.part3.rar"};

// Only the third volume's listing holds setup.exe, so the step has to look past the first volume's
// entries.
TEST_F(VolumeSetStep, RenamesTheSetAfterAMatchFoundOnlyInItsLastVolume) {
    addSet(files, lister, kOld, {{"readme.txt", "data.bin"}, {"data.bin"}, {"setup.exe"}});
    std::vector<SetAction> actions = runRows(kOld);
    ASSERT_EQ(actions.size(), 1U);
    EXPECT_EQ(actions[0].outcome, Outcome::kRenamed);
    EXPECT_EQ(actions[0].newFirstName, "setup.part1.rar");
    EXPECT_EQ(actions[0].volumeCount, 3U);
    EXPECT_EQ(present(kNew), kNew);
    EXPECT_TRUE(present(kOld).empty());
    // Each volume is listed once: the first by the loop, the others by the survey.
    EXPECT_EQ(lister.listed, kOld);
}

// Only the first row is given; the .r00 and .r01 volumes are renamed with it and keep their
// extensions.
TEST_F(VolumeSetStep, RenamesTheOlderNamingWithItsExtensions) {
    const std::vector<std::string> old = {"D:\\d\\x.rar", "D:\\d\\x.r00", "D:\\d\\x.r01"};
    addSet(files, lister, old, {{"setup.exe"}});
    std::vector<SetAction> actions = runRows({old[0]});
    ASSERT_EQ(actions.size(), 1U);
    EXPECT_EQ(actions[0].outcome, Outcome::kRenamed);
    EXPECT_EQ(present({"D:\\d\\setup.rar", "D:\\d\\setup.r00", "D:\\d\\setup.r01"}).size(), 3U);
}

// The third rename is refused, so the two already made are undone. The action names the locked
// volume and number 3, strands nothing, and every old name is back.
TEST_F(VolumeSetStep, LeavesEveryVolumeWhenALaterRenameIsRefused) {
    addSet(files, lister, kOld, {{"setup.exe"}});
    files.locked.insert(kOld[2]);
    std::vector<SetAction> actions = runRows(kOld);
    ASSERT_EQ(actions.size(), 1U);
    EXPECT_EQ(actions[0].outcome, Outcome::kRenameRefused);
    EXPECT_EQ(actions[0].where, kOld[2]);
    EXPECT_EQ(actions[0].number, 3U);
    EXPECT_TRUE(actions[0].stranded.empty());
    EXPECT_EQ(present(kOld), kOld);
    EXPECT_TRUE(present(kNew).empty());
}

// A file at the second volume's new name that is not in copies is judged different, so the set
// stays as it was.
TEST_F(VolumeSetStep, LeavesEveryVolumeWhenOneNewNameIsTaken) {
    addSet(files, lister, kOld, {{"setup.exe"}});
    files.addFile(kNew[1]);
    std::vector<SetAction> actions = runRows(kOld);
    ASSERT_EQ(actions.size(), 1U);
    EXPECT_EQ(actions[0].outcome, Outcome::kTakenByDifferent);
    EXPECT_EQ(actions[0].where, kNew[1]);
    EXPECT_EQ(present(kOld), kOld);

    // Even when the holder is a copy of its volume: the rest of the set has no copy.
    copies.insert(kNew[1]);
    // A fresh VolumeSets is used, so nothing recorded by the first call carries over.
    SetAction again = VolumeSets(files, lister, findName, [this](const auto&, const auto& h) {
                          return copies.count(h) ? HolderKin::kDuplicate : HolderKin::kDifferent;
                      }).actOn(kOld[0], *files.stamp(kOld[0]), lister.list(kOld[0]));
    EXPECT_EQ(again.outcome, Outcome::kTakenInDoubt);
    EXPECT_EQ(present(kOld), kOld);
}

// All three new names are taken but only two holders are copies, so the third holder blocks the
// set and nothing is recycled.
TEST_F(VolumeSetStep, DeletesAWholeSetOnlyWhenEveryNewNameHoldsACopyOfItsVolume) {
    addSet(files, lister, kOld, {{"setup.exe"}});
    for (const auto& p : kNew) {
        files.addFile(p);
    }
    copies = {kNew[0], kNew[1]};
    std::vector<SetAction> actions = runRows({kOld[0]});
    ASSERT_EQ(actions.size(), 1U);
    EXPECT_EQ(actions[0].outcome, Outcome::kTakenByDifferent);
    EXPECT_EQ(actions[0].where, kNew[2]);
    EXPECT_EQ(present(kOld), kOld);
    EXPECT_TRUE(files.recycled.empty());

    // Once every holder is a copy, the old volumes are recycled in order and the new names keep
    // their files.
    copies.insert(kNew[2]);
    SetAction action = VolumeSets(files, lister, findName, [this](const auto&, const auto& h) {
                           return copies.count(h) ? HolderKin::kDuplicate : HolderKin::kDifferent;
                       }).actOn(kOld[0], *files.stamp(kOld[0]), lister.list(kOld[0]));
    EXPECT_EQ(action.outcome, Outcome::kDeletedDuplicate);
    EXPECT_EQ(action.volumeCount, 3U);
    EXPECT_EQ(files.recycled, kOld);
    EXPECT_EQ(present(kNew), kNew);
}

// runRows skips the removed middle row. The first row reports volume 2 missing, and the third row,
// whose first volume is present, is passed over.
TEST_F(VolumeSetStep, TellsAnIncompleteSetOnceAndPassesOverItsOtherVolumes) {
    addSet(files, lister, kOld, {{"setup.exe"}});
    files.remove(kOld[1]);
    std::vector<SetAction> actions = runRows(kOld);
    ASSERT_EQ(actions.size(), 2U);
    EXPECT_EQ(actions[0].outcome, Outcome::kSetNotWhole);
    EXPECT_EQ(actions[0].fault, SetFault::kVolumeMissing);
    EXPECT_EQ(actions[0].where, kOld[1]);
    // Volume 3's first volume is here: its set was dealt with there.
    EXPECT_EQ(actions[1].outcome, Outcome::kPassedOver);
    EXPECT_EQ(present(kOld), std::vector<std::string>({kOld[0], kOld[2]}));
}

// The first row is skipped as gone, so the set is reported from its second volume and the third is
// passed over.
TEST_F(VolumeSetStep, TellsASetWithoutItsFirstVolumeOnce) {
    addSet(files, lister, kOld, {{"setup.exe"}});
    files.remove(kOld[0]);
    std::vector<SetAction> actions = runRows(kOld);
    ASSERT_EQ(actions.size(), 2U);
    EXPECT_EQ(actions[0].fault, SetFault::kFirstMissing);
    EXPECT_EQ(actions[0].where, kOld[1]);
    EXPECT_EQ(actions[1].outcome, Outcome::kPassedOver);
}

// The file is named as part 1, but the volume says it is number 3. It is left in place, and the
// action keeps that number.
TEST_F(VolumeSetStep, LeavesAFirstVolumeByNameThatIsALaterOneOfItsSet) {
    addVolume(files, lister, "D:\\d\\y.part1.rar", 3, End::kLast, true, {"setup.exe"});
    std::vector<SetAction> actions = runRows({"D:\\d\\y.part1.rar"});
    ASSERT_EQ(actions.size(), 1U);
    EXPECT_EQ(actions[0].fault, SetFault::kStartsElsewhere);
    EXPECT_EQ(actions[0].number, 3U);
    EXPECT_TRUE(files.has("D:\\d\\y.part1.rar"));
}

// Actions follow each set's first row. The y set keeps its two-digit width under the name taken
// from tool.exe in its second volume.
TEST_F(VolumeSetStep, TwoSetsInOneFolderEachTakeTheirOwnName) {
    const std::vector<std::string> other = {"D:\\d\\y.part01.rar", "D:\\d\\y.part02.rar"};
    addSet(files, lister, kOld, {{"setup.exe"}});
    addSet(files, lister, other, {{"data.bin"}, {"tool.exe"}});
    std::vector<std::string> rows = {other[0], kOld[0], other[1], kOld[1], kOld[2]};
    std::vector<SetAction> actions = runRows(rows);
    ASSERT_EQ(actions.size(), 2U);
    EXPECT_EQ(actions[0].newFirstName, "tool.part01.rar");
    EXPECT_EQ(actions[1].newFirstName, "setup.part1.rar");
    EXPECT_EQ(present(kNew), kNew);
    EXPECT_EQ(present({"D:\\d\\tool.part01.rar", "D:\\d\\tool.part02.rar"}).size(), 2U);
}

// These names differ from setup.part1.rar only in letter case, which still counts as already
// named.
TEST_F(VolumeSetStep, ASetAlreadyBearingItsNameIsLeftAsItIs) {
    const std::vector<std::string> named = {"D:\\d\\Setup.part1.rar", "D:\\d\\Setup.part2.rar"};
    addSet(files, lister, named, {{"setup.exe"}});
    std::vector<SetAction> actions = runRows(named);
    ASSERT_EQ(actions.size(), 1U);
    EXPECT_EQ(actions[0].outcome, Outcome::kAlreadyNamed);
    EXPECT_EQ(present(named), named);
    EXPECT_TRUE(files.recycled.empty());
}

// con.exe matches, but no name is formed from it.
TEST_F(VolumeSetStep, NoMatchAndUnusableNamesLeaveTheSet) {
    addSet(files, lister, kOld, {{"readme.txt"}});
    EXPECT_EQ(runRows(kOld).at(0).outcome, Outcome::kNoMatch);
    const std::vector<std::string> other = {"D:\\d\\y.part1.rar", "D:\\d\\y.part2.rar"};
    addSet(files, lister, other, {{"con.exe"}});
    EXPECT_EQ(runRows(other).at(0).outcome, Outcome::kNameUnusable);
    EXPECT_EQ(present(other), other);
}

} // namespace

namespace {

// setReportRows turns an action into rows that end with the first volume's path; outcomes that
// need no telling give no rows.
TEST(VolumeSetReport, SaysWhatBecameOfTheSetThenThePath) {
    const std::string path = "D:\\d\\x.part1.rar";
    auto action = [](Outcome outcome, SetFault fault = SetFault::kNone, std::string where = {},
                     unsigned number = 0) {
        SetAction a;
        a.outcome = outcome;
        a.fault = fault;
        a.where = std::move(where);
        a.number = number;
        return a;
    };
    SetAction renamed = action(Outcome::kRenamed);
    renamed.volumeCount = 3;
    renamed.newFirstName = "setup.part1.rar";
    SetAction refused = action(Outcome::kRenameRefused, SetFault::kNone, "D:\\d\\x.part3.rar", 3);
    // A volume that stayed under its new name adds a second row giving that new name.
    refused.stranded.push_back({"D:\\d\\x.part1.rar", "D:\\d\\setup.part1.rar", {}});
    const std::pair<SetAction, std::vector<std::string>> cases[] = {
        {renamed, {"整套分卷（共 3 卷）已改名为 setup.part1.rar 等：" + path}},
        {action(Outcome::kSetNotWhole, SetFault::kVolumeMissing, "D:\\d\\x.part2.rar", 2),
         {"分卷不全，缺少第 2 卷（x.part2.rar），已保留整套分卷：" + path}},
        {action(Outcome::kSetNotWhole, SetFault::kStartsElsewhere, path, 4),
         {"这是分卷压缩包的第 4 卷，其余分卷不在此目录，已保留：" + path}},
        {action(Outcome::kTakenByDifferent, SetFault::kNone, "D:\\d\\setup.part2.rar", 2),
         {"新名称已被另一个不同的文件占用（setup.part2.rar），已保留整套分卷：" + path}},
        {refused,
         {"第 3 卷（x.part3.rar）无法改名（文件正被使用或无权限），已改名的分卷已恢复原名：" + path,
          "分卷改名失败且无法恢复原名，现名为 setup.part1.rar：D:\\d\\x.part1.rar"}},
        {action(Outcome::kPassedOver), {}},
        {action(Outcome::kNoMatch), {}},
        {action(Outcome::kAlreadyNamed), {}},
    };
    for (const auto& [a, rows] : cases) {
        EXPECT_EQ(rr::rename::setReportRows(a, path), rows);
    }
}

} // namespace
