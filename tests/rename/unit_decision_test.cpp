#include "rename/unit_decision.h"

#include "rename/inspection.h"
#include "rename/row_units.h"
#include "rename/run_report.h"
#include "tests/rename/fake_files.h"
#include "tests/rename/fake_volumes.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using rr::rename::Inspection;
using rr::rename::Outcome;
using rr::rename::RowUnits;
using rr::rename::SetFault;
using rr::rename::Verdict;
using rr::test::addSet;
using rr::test::addVolume;
using rr::test::End;
using rr::test::FakeFiles;
using rr::test::FakeLister;

// Files whose rename is refused, as for a volume another program holds open; a rename back
// may be refused too.
class LockingFiles : public FakeFiles {
public:
    std::set<std::string> locked;
    bool rename(const std::string& from, const std::string& to) override {
        return locked.count(from) == 0 && FakeFiles::rename(from, to);
    }
};

const std::string kSuffix = ".exe";

// The loop's part, without the window: each row in turn, formed into its unit unless already
// dealt with, and decided; then the rows nobody took.
class UnitDecision : public testing::Test {
public:
    std::vector<Verdict> runRows(const std::vector<std::string>& rows) {
        Inspection looks(files, lister, nullptr);
        RowUnits units(files, looks);
        std::vector<Verdict> verdicts;
        for (const std::string& path : rows) {
            if (units.isDealtWith(path)) {
                continue;
            }
            std::optional<rr::rename::Member> row = looks.look(path);
            if (!row) {
                continue;
            }
            RowUnits::Formed formed = units.form(std::move(*row));
            verdicts.push_back(formed.unit ? decide(*formed.unit, kSuffix, files, looks)
                                           : formed.verdict);
        }
        for (auto& [verdict, path] : units.leftOver()) {
            verdicts.push_back(verdict);
        }
        return verdicts;
    }
    std::vector<std::string> present(const std::vector<std::string>& paths) {
        std::vector<std::string> out;
        for (const auto& p : paths) {
            if (files.has(p)) {
                out.push_back(p);
            }
        }
        return out;
    }
    // Copies of the volumes under the new names, byte for byte unless `differ` names one.
    void copiesUnder(const std::vector<std::string>& names, const std::string& differ = "") {
        for (const auto& p : names) {
            files.addFile(p, p == differ ? "other bytes" : "");
        }
    }

    LockingFiles files;
    FakeLister lister;
};

const std::vector<std::string> kOld = {"D:\\d\\x.part1.rar", "D:\\d\\x.part2.rar",
                                       "D:\\d\\x.part3.rar"};
const std::vector<std::string> kNew = {"D:\\d\\setup.part1.rar", "D:\\d\\setup.part2.rar",
                                       "D:\\d\\setup.part3.rar"};

TEST_F(UnitDecision, RenamesTheSetAfterAMatchFoundOnlyInItsLastVolume) {
    addSet(files, lister, kOld, {{"readme.txt", "data.bin"}, {"data.bin"}, {"setup.exe"}});
    std::vector<Verdict> verdicts = runRows(kOld);
    ASSERT_EQ(verdicts.size(), 1U);
    EXPECT_EQ(verdicts[0].outcome, Outcome::kRenamed);
    EXPECT_EQ(verdicts[0].newName, "setup.part1.rar");
    EXPECT_EQ(verdicts[0].unitSize, 3U);
    EXPECT_EQ(present(kNew), kNew);
    EXPECT_TRUE(present(kOld).empty());
    // Each volume is listed once: the first as the row's own, the others by the survey.
    EXPECT_EQ(lister.listed, kOld);
}

TEST_F(UnitDecision, RenamesEachNamingKeepingItsNumbering) {
    const std::vector<std::string> old = {"D:\\d\\x.rar", "D:\\d\\x.r00", "D:\\d\\x.r01"};
    addSet(files, lister, old, {{"setup.exe"}});
    const std::vector<std::string> wide = {"D:\\d\\y.part01.rar", "D:\\d\\y.part02.rar"};
    addSet(files, lister, wide, {{"data.bin"}, {"tool.exe"}});
    std::vector<Verdict> verdicts = runRows({old[0], wide[0]});
    ASSERT_EQ(verdicts.size(), 2U);
    EXPECT_EQ(present({"D:\\d\\setup.rar", "D:\\d\\setup.r00", "D:\\d\\setup.r01"}).size(), 3U);
    EXPECT_EQ(present({"D:\\d\\tool.part01.rar", "D:\\d\\tool.part02.rar"}).size(), 2U);
}

// A set from an archiver that writes no end record: its last volume's last file does not go
// on and no file holds the next name, so the set is whole.
TEST_F(UnitDecision, RenamesAnOldSetWithoutEndRecords) {
    const std::vector<std::string> old = {"D:\\d\\x.rar", "D:\\d\\x.r00", "D:\\d\\x.r01"};
    addVolume(files, lister, old[0], 1, End::kSplit, false, {"setup.exe"});
    addVolume(files, lister, old[1], 2, End::kSplit, true);
    addVolume(files, lister, old[2], 3, End::kUntold, true);
    for (const auto& p : old) {
        lister.listings.at(p).moreVolumes.reset();
    }
    std::vector<Verdict> verdicts = runRows(old);
    ASSERT_EQ(verdicts.size(), 1U);
    EXPECT_EQ(verdicts[0].outcome, Outcome::kRenamed);
    EXPECT_EQ(present({"D:\\d\\setup.rar", "D:\\d\\setup.r00", "D:\\d\\setup.r01"}).size(), 3U);
}

TEST_F(UnitDecision, AFailedSetRenameTellsWhatWentBackAndWhatCouldNot) {
    addSet(files, lister, kOld, {{"setup.exe"}});
    files.locked.insert(kOld[2]);
    std::vector<Verdict> verdicts = runRows(kOld);
    ASSERT_EQ(verdicts.size(), 1U);
    EXPECT_EQ(verdicts[0].outcome, Outcome::kRenameRefused);
    EXPECT_EQ(verdicts[0].where, kOld[2]);
    EXPECT_EQ(verdicts[0].number, 3U);
    EXPECT_EQ(verdicts[0].movedBack, (std::vector<std::string>{kOld[0], kOld[1]}));
    EXPECT_TRUE(verdicts[0].stranded.empty());
    EXPECT_EQ(present(kOld), kOld);
    EXPECT_EQ(rr::rename::reportRows(verdicts[0], kOld[0]),
              std::vector<std::string>{"整套分卷无法改名（第 3 卷 x.part3.rar 正被使用或无权限，"
                                       "已改回原名：x.part1.rar、x.part2.rar），保留原名：" +
                                       kOld[0]});

    // The second volume cannot come back: its row names it and asks the user to act, with
    // the path it bears now.
    addSet(files, lister, {"D:\\d\\y.part1.rar", "D:\\d\\y.part2.rar", "D:\\d\\y.part3.rar"},
           {{"tool.exe"}});
    files.locked = {"D:\\d\\y.part3.rar", "D:\\d\\tool.part2.rar"};
    Verdict stuck = runRows({"D:\\d\\y.part1.rar"}).at(0);
    EXPECT_EQ(stuck.movedBack, std::vector<std::string>{"D:\\d\\y.part1.rar"});
    ASSERT_EQ(stuck.stranded.size(), 1U);
    EXPECT_EQ(rr::rename::reportRows(stuck, "D:\\d\\y.part1.rar"),
              (std::vector<std::string>{
                  "整套分卷无法改名（第 3 卷 y.part3.rar 正被使用或无权限，已改回原名："
                  "y.part1.rar，未能改回：y.part2.rar），保留原名：D:\\d\\y.part1.rar",
                  "分卷改名失败，请将此文件改回原名 y.part2.rar：D:\\d\\tool.part2.rar"}));
}

TEST_F(UnitDecision, TellsAnIncompleteSetOnceAndPassesOverItsOtherVolumes) {
    addSet(files, lister, kOld, {{"setup.exe"}});
    files.remove(kOld[1]);
    std::vector<Verdict> verdicts = runRows(kOld);
    ASSERT_EQ(verdicts.size(), 2U);
    EXPECT_EQ(verdicts[0].outcome, Outcome::kSetNotWhole);
    EXPECT_EQ(verdicts[0].fault, SetFault::kVolumeMissing);
    EXPECT_EQ(verdicts[0].where, kOld[1]);
    // Volume 3's set was told of at its first volume.
    EXPECT_EQ(verdicts[1].outcome, Outcome::kDealtWith);
    EXPECT_EQ(present(kOld), std::vector<std::string>({kOld[0], kOld[2]}));
}

// A later volume is told of whatever stands under its first volume's name: nothing, a folder,
// or an archive that is no volume of its set. Each set once, also when its rows come before
// the first volume's.
TEST_F(UnitDecision, ALaterVolumeWhoseFirstDoesNotTakeItIsTold) {
    addSet(files, lister, kOld, {{"setup.exe"}});
    files.remove(kOld[0]);
    std::vector<Verdict> missing = runRows(kOld);
    ASSERT_EQ(missing.size(), 2U);
    EXPECT_EQ(missing[0].fault, SetFault::kFirstMissing);
    EXPECT_EQ(missing[1].outcome, Outcome::kDealtWith);

    const std::vector<std::string> y = {"D:\\d\\y.part1.rar", "D:\\d\\y.part2.rar"};
    addSet(files, lister, y, {{"tool.exe"}});
    files.remove(y[0]);
    files.directories.insert("d:\\d\\y.part1.rar");
    std::vector<Verdict> folder = runRows({y[1]});
    ASSERT_EQ(folder.size(), 2U);
    EXPECT_EQ(folder[0].outcome, Outcome::kDealtWith);
    EXPECT_EQ(folder[1].fault, SetFault::kFirstIsFolder);

    // Its row comes before the first volume's, and the first volume is a single archive.
    addVolume(files, lister, "D:\\d\\z.part2.rar", 2, End::kLast, true);
    files.addFile("D:\\d\\z.part1.rar");
    lister.add("D:\\d\\z.part1.rar", {"readme.txt"});
    std::vector<Verdict> single = runRows({"D:\\d\\z.part2.rar", "D:\\d\\z.part1.rar"});
    ASSERT_EQ(single.size(), 3U);
    EXPECT_EQ(single[1].outcome, Outcome::kNoMatch);
    EXPECT_EQ(single[2].fault, SetFault::kFirstNotInSet);
    EXPECT_EQ(rr::rename::reportRows(single[2], "D:\\d\\z.part2.rar"),
              std::vector<std::string>{"第一卷无法与此卷组成整套分卷（z.part1.rar），"
                                       "整套分卷保留原名：D:\\d\\z.part2.rar"});

    // Its first volume comes after it and takes the set: nothing more to tell.
    const std::vector<std::string> w = {"D:\\d\\w.part1.rar", "D:\\d\\w.part2.rar"};
    addSet(files, lister, w, {{"data.bin"}, {"data.bin"}});
    std::vector<Verdict> later = runRows({w[1], w[0]});
    ASSERT_EQ(later.size(), 2U);
    EXPECT_EQ(later[0].outcome, Outcome::kDealtWith);
    EXPECT_EQ(later[1].outcome, Outcome::kNoMatch);
}

TEST_F(UnitDecision, LeavesAFirstVolumeByNameThatIsALaterOneOfItsSet) {
    addVolume(files, lister, "D:\\d\\y.part1.rar", 3, End::kLast, true, {"setup.exe"});
    std::vector<Verdict> verdicts = runRows({"D:\\d\\y.part1.rar"});
    ASSERT_EQ(verdicts.size(), 1U);
    EXPECT_EQ(verdicts[0].fault, SetFault::kStartsElsewhere);
    EXPECT_EQ(verdicts[0].number, 3U);
    EXPECT_TRUE(files.has("D:\\d\\y.part1.rar"));
}

TEST_F(UnitDecision, ASetAlreadyBearingItsNameIsLeftAsItIs) {
    const std::vector<std::string> named = {"D:\\d\\Setup.part1.rar", "D:\\d\\Setup.part2.rar"};
    addSet(files, lister, named, {{"setup.exe"}});
    std::vector<Verdict> verdicts = runRows(named);
    ASSERT_EQ(verdicts.size(), 1U);
    EXPECT_EQ(verdicts[0].outcome, Outcome::kAlreadyNamed);
    EXPECT_EQ(present(named), named);
    EXPECT_TRUE(files.recycled.empty());
}

TEST_F(UnitDecision, NoMatchAndUnusableNamesLeaveTheSet) {
    addSet(files, lister, kOld, {{"readme.txt"}});
    EXPECT_EQ(runRows(kOld).at(0).outcome, Outcome::kNoMatch);
    const std::vector<std::string> other = {"D:\\d\\y.part1.rar", "D:\\d\\y.part2.rar"};
    addSet(files, lister, other, {{"con.exe"}});
    EXPECT_EQ(runRows(other).at(0).outcome, Outcome::kNameUnusable);
    EXPECT_EQ(present(other), other);
}

// The same rules for a single archive and for a set: a unit is deleted only when every new
// name holds a byte-for-byte copy of the member that would take it.
struct CopyCase {
    const char* name;
    std::size_t size; // members of the unit
    // Arranges the holders; `newNames` are the unit's new names in order.
    std::function<void(UnitDecision&, LockingFiles&, const std::vector<std::string>&)> arrange;
    Outcome outcome;
    std::size_t whereIndex; // the new name the verdict concerns, when kept
};

class UnitCopies : public UnitDecision, public testing::WithParamInterface<CopyCase> {};

TEST_P(UnitCopies, DeletedOnlyAsAWholeCopy) {
    const std::size_t size = GetParam().size;
    std::vector<std::string> old, fresh;
    if (size == 1) {
        old = {"D:\\d\\a.rar"};
        fresh = {"D:\\d\\setup.rar"};
        files.addFile(old[0]);
        lister.add(old[0], {"setup.exe"});
    } else {
        old = kOld;
        fresh = kNew;
        addSet(files, lister, kOld, {{"setup.exe"}});
    }
    GetParam().arrange(*this, files, fresh);

    std::vector<Verdict> verdicts = runRows({old[0]});

    ASSERT_EQ(verdicts.size(), 1U);
    EXPECT_EQ(verdicts[0].outcome, GetParam().outcome);
    EXPECT_TRUE(files.held.empty());
    for (const std::string& p : fresh) {
        EXPECT_TRUE(files.has(p) || files.directories.count(FakeFiles::key(p)) != 0) << p;
    }
    if (GetParam().outcome == Outcome::kDeletedDuplicate) {
        EXPECT_EQ(files.recycled, old);
        return;
    }
    if (GetParam().outcome == Outcome::kDuplicateNotDeleted) {
        return;
    }
    EXPECT_EQ(present(old), old);
    EXPECT_TRUE(files.recycled.empty());
    EXPECT_EQ(verdicts[0].where, fresh[GetParam().whereIndex]);
}

std::string copyCaseName(const testing::TestParamInfo<CopyCase>& info) {
    return std::string(info.param.name) + "_" + std::to_string(info.param.size);
}

std::vector<CopyCase> copyCases() {
    std::vector<CopyCase> cases;
    for (std::size_t size : {std::size_t{1}, std::size_t{3}}) {
        const std::size_t last = size - 1;
        cases.push_back({"AllCopies", size,
                         [](UnitDecision& t, auto&, const auto& names) { t.copiesUnder(names); },
                         Outcome::kDeletedDuplicate, 0});
        cases.push_back(
            {"LastDiffers", size,
             [](UnitDecision& t, auto&, const auto& names) { t.copiesUnder(names, names.back()); },
             Outcome::kTakenByDifferent, last});
        cases.push_back({"LastIsAFolder", size,
                         [](UnitDecision& t, LockingFiles& f, const auto& names) {
                             t.copiesUnder(
                                 std::vector<std::string>(names.begin(), names.end() - 1));
                             f.directories.insert(FakeFiles::key(names.back()));
                         },
                         Outcome::kTakenByDifferent, last});
        cases.push_back({"LastCannotBeRead", size,
                         [](UnitDecision& t, LockingFiles& f, const auto& names) {
                             t.copiesUnder(names);
                             f.makeUnreadable(names.back());
                         },
                         Outcome::kTakenInDoubt, last});
        cases.push_back({"RecycleRefused", size,
                         [](UnitDecision& t, LockingFiles& f, const auto& names) {
                             t.copiesUnder(names);
                             f.recycleFails = true;
                         },
                         Outcome::kDuplicateNotDeleted, 0});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Sizes, UnitCopies, testing::ValuesIn(copyCases()), copyCaseName);

// A copy of part of a set proves nothing of the rest.
TEST_F(UnitDecision, ACopyOfOneVolumeBesideFreeNamesKeepsTheSet) {
    addSet(files, lister, kOld, {{"setup.exe"}});
    copiesUnder({kNew[1]});
    std::vector<Verdict> verdicts = runRows({kOld[0]});
    ASSERT_EQ(verdicts.size(), 1U);
    EXPECT_EQ(verdicts[0].outcome, Outcome::kTakenInDoubt);
    EXPECT_EQ(verdicts[0].where, kNew[1]);
    EXPECT_EQ(present(kOld), kOld);
    EXPECT_TRUE(files.held.empty());
}

// A deletion that stops partway names the volumes already gone and those left.
TEST_F(UnitDecision, ASetDeletionThatStopsPartwayIsToldAsSuch) {
    addSet(files, lister, kOld, {{"setup.exe"}});
    copiesUnder(kNew);
    files.recycleFailsAfter = 1;
    std::vector<Verdict> verdicts = runRows({kOld[0]});
    ASSERT_EQ(verdicts.size(), 1U);
    ASSERT_EQ(verdicts[0].outcome, Outcome::kDuplicateNotDeleted);
    EXPECT_EQ(verdicts[0].deleted, std::vector<std::string>{kOld[0]});
    EXPECT_EQ(verdicts[0].left, (std::vector<std::string>{kOld[1], kOld[2]}));
    EXPECT_EQ(rr::rename::reportRows(verdicts[0], kOld[0]),
              std::vector<std::string>{"文件已存在！整套分卷只删除了一部分：已删除 x.part1.rar"
                                       "；未能删除 x.part2.rar、x.part3.rar：" +
                                       kOld[0]});
}

} // namespace
