/*
 * Tests for renameArchives, each built the same way. Rows go into the upper list of a FakeUnits
 * window, listings into a FakeLister and files into FakeFiles. The loop then runs once, or twice
 * in one test, and the test checks what is left on disk, what was recycled, the rows written to
 * the lower list, the progress history and the RunTotals counts. The fixture numbers upper rows as
 * it adds them, and archiveRows() strips the closing summary so tests compare only the per-archive
 * rows. Parameterised suites cover entry names, what already holds a new name, and each listing
 * failure.
 */
#include "app/units_run_view.h"
#include "rename/rename_loop.h"

#include "support/fake_units.h"
#include "tests/rename/fake_files.h"
#include "tests/rename/fake_volumes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <iterator>

namespace {

using rr::archiver::ListingFailure;
using rr::rename::renameArchives;
using rr::test::FakeFiles;
using rr::test::FakeLister;
using rr::test::FakeUnits;
using rr::ui::UnitId;

// Prefix of the row written when the archive is recycled as a copy of the file under its new name.
const std::string kNameTaken = "文件已存在！该文件被删除！";
// The last entry in the progress history of every run, stopped or not.
const std::string kFinished = "RAR文件名称修改完毕！";
// Prefixes of rows for archives kept under their old name. Those from kKeptDifferent on name
// tool.rar, the new name in the TakenName suite.
const std::string kKeptUnusable = "压缩包内的文件名含有不能用于文件名的字符，保留原名：";
const std::string kKeptDifferent = "新名称 tool.rar 已被另一个文件占用（内容不同），保留原名：";
const std::string kKeptInDoubt = "新名称 tool.rar 已被占用，无法确认是同一文件，保留原名：";
const std::string kKeptDamaged = "新名称 tool.rar 已被一个损坏或不完整的压缩包占用，保留原名：";
const std::string kKeptFolder = "新名称 tool.rar 已被一个文件夹占用，保留原名：";
const std::string kKeptLink = "新名称 tool.rar 已被一个链接占用，保留原名：";

// A renamed row: new name, then the old path. For example, renamed("D:\\g\\a.rar", "setup.rar") is
// the row for a.rar becoming setup.rar.
std::string renamed(const std::string& path, const std::string& name) {
    return "已改名为 " + name + "：" + path;
}

// One progress entry per upper row, numbered from 1, including rows that are not archives.
std::string progress(int i) {
    return "正在修改第" + std::to_string(i) + "个文件名称。";
}

class RenameLoop : public testing::Test {
public:
    // A row in the upper list for a file that exists.
    void file(const std::string& path, const std::string& content = "") {
        // Files with the same content string count as byte-for-byte copies; the default is empty
        // content.
        files.addFile(path, content);
        row(path);
    }
    void row(const std::string& path) {
        // The number is the upper list's count plus one, as text.
        int n = static_cast<int>(units.rows[UnitId::超级列表框1].size()) + 1;
        units.rows[UnitId::超级列表框1].push_back({std::to_string(n), path});
    }
    rr::rename::RunTotals run(const std::string& suffix = ".exe",
                              const std::atomic<bool>* stop = nullptr) {
        // A fresh view on each call, so a second run sees the rows and files as the first left
        // them.
        rr::app::UnitsRunView unitsView(units);
        return renameArchives(unitsView, lister, files, suffix, stop);
    }
    std::vector<std::string> lower() { return units.paths(UnitId::超级列表框2); }
    // The lower list less its last row, the summary.
    // The lower list less the summary rows, which start at the row "完成：…".
    std::vector<std::string> archiveRows() {
        std::vector<std::string> rows = lower();
        // Searches from the end, so the last summary row counts; rfind with position 0 is a prefix
        // test.
        auto summary = std::find_if(rows.rbegin(), rows.rend(), [](const std::string& row) {
            return row.rfind("完成：", 0) == 0;
        });
        EXPECT_NE(summary, rows.rend()) << "the summary row is missing";
        if (summary != rows.rend()) {
            // prev(summary.base()) is the forward iterator at the summary row itself, so that row
            // and every row after it go.
            rows.erase(std::prev(summary.base()), rows.end());
        }
        return rows;
    }
    std::vector<std::string> lowerNumbers() {
        std::vector<std::string> out;
        for (const auto& r : units.rows[UnitId::超级列表框2]) {
            out.push_back(r.number);
        }
        return out;
    }

    FakeUnits units;
    FakeLister lister;
    FakeFiles files;
};

// The first entry ending in the suffix names the archive, and folders in the entry are dropped:
// "app\\bin\\start.exe" gives start.rar.
TEST_F(RenameLoop, RenamesAfterTheMatchingEntryAndReportsEachStep) {
    file("D:\\g\\a.rar");
    lister.add("D:\\g\\a.rar", {"readme.txt", "setup.exe"});
    file("D:\\g\\notes.txt");
    file("D:\\g\\b.rar");
    lister.add("D:\\g\\b.rar", {"data\\readme.txt", "app\\bin\\start.exe"});

    auto totals = run();

    EXPECT_EQ(totals.renamed, 2);
    EXPECT_TRUE(files.has("D:\\g\\setup.rar"));
    EXPECT_TRUE(files.has("D:\\g\\start.rar"));
    EXPECT_TRUE(files.has("D:\\g\\notes.txt"));
    // notes.txt is not an archive, so it is never listed, yet it still gets progress entry 2.
    EXPECT_EQ(lister.listed, (std::vector<std::string>{"D:\\g\\a.rar", "D:\\g\\b.rar"}));
    EXPECT_EQ(units.history[UnitId::标签3],
              (std::vector<std::string>{progress(1), progress(2), progress(3), kFinished}));
    EXPECT_EQ(archiveRows(), (std::vector<std::string>{renamed("D:\\g\\a.rar", "setup.rar"),
                                                       renamed("D:\\g\\b.rar", "start.rar")}));
    // Two renamed rows and the summary; notes.txt writes no row.
    EXPECT_EQ(lowerNumbers(), (std::vector<std::string>{"1", "2", "3"}));
}

TEST_F(RenameLoop, EveryRowOfALongListIsVisitedOnceInOrder) {
    // Paths come from the window in runs of rows; the rows on either side of a run's edge and
    // the list's last row must each be reached, once.
    constexpr int kRows = 2501;
    // The rows checked sit on either side of 1000 and 2000, and at the very end.
    for (int i = 1; i <= kRows; ++i) {
        std::string path = "D:\\g\\" + std::to_string(i) + ".rar";
        file(path);
        lister.add(path, {"p" + std::to_string(i) + ".exe"});
    }
    auto totals = run();
    EXPECT_EQ(totals.renamed, kRows);
    ASSERT_EQ(lister.listed.size(), static_cast<std::size_t>(kRows));
    for (int i : {1, 1000, 1001, 2000, 2001, kRows}) {
        EXPECT_EQ(lister.listed[static_cast<std::size_t>(i - 1)],
                  "D:\\g\\" + std::to_string(i) + ".rar");
        EXPECT_TRUE(files.has("D:\\g\\p" + std::to_string(i) + ".rar")) << i;
    }
}

TEST_F(RenameLoop, RowsAlreadyInTheLowerListKeepTheirNumbers) {
    // A row already in the lower list keeps "1"; the new archive row and summary follow as 2 and
    // 3.
    units.rows[UnitId::超级列表框2] = {{"1", "a word about the run"}};
    file("D:\\g\\a.rar");
    lister.add("D:\\g\\a.rar", {"setup.exe"});
    run();
    EXPECT_EQ(lowerNumbers(), (std::vector<std::string>{"1", "2", "3"}));
}

// With no rows there is no progress entry, only the closing message, and the summary shows zeros.
TEST_F(RenameLoop, EmptyListStillGetsTheClosingMessageOnce) {
    run();
    EXPECT_EQ(units.history[UnitId::标签3], (std::vector<std::string>{kFinished}));
    EXPECT_TRUE(archiveRows().empty());
    EXPECT_EQ(lower().back(), "完成：改名 0 个，删除重复 0 个，无匹配文件 0 个。");
}

TEST_F(RenameLoop, SecondCopyOfTheSameDownloadIsRecycled) {
    // The same content, so once one.rar becomes tool.rar, two.rar is a byte-for-byte copy of it.
    file("D:\\g\\one.rar", "the same bytes");
    file("D:\\g\\two.rar", "the same bytes");
    lister.add("D:\\g\\one.rar", {"tool.exe"});
    lister.add("D:\\g\\two.rar", {"tool.exe"});

    auto totals = run();

    EXPECT_EQ(totals.renamed, 1);
    EXPECT_EQ(totals.deleted, 1);
    EXPECT_TRUE(files.has("D:\\g\\tool.rar"));
    EXPECT_EQ(files.recycled, (std::vector<std::string>{"D:\\g\\two.rar"}));
    EXPECT_EQ(archiveRows(), (std::vector<std::string>{renamed("D:\\g\\one.rar", "tool.rar"),
                                                       kNameTaken + "D:\\g\\two.rar"}));
}

TEST_F(RenameLoop, TwoProgramsHoldingTheSameFileNameAreBothKept) {
    file("D:\\g\\one.rar", "program one");
    file("D:\\g\\two.rar", "program two");
    // The same entry name with different size and CRC, and different bytes.
    lister.addEntries("D:\\g\\one.rar", {FakeLister::entry("setup.exe", 10, "0A0B0C0D")});
    lister.addEntries("D:\\g\\two.rar", {FakeLister::entry("setup.exe", 12, "11223344")});
    // Once renamed, the first is listed again under its new name.
    lister.listings.insert_or_assign("D:\\g\\setup.rar", lister.listings.at("D:\\g\\one.rar"));

    auto totals = run();

    EXPECT_EQ(totals.renamed, 1);
    EXPECT_EQ(totals.deleted, 0);
    EXPECT_EQ(totals.takenByDifferent, 1);
    EXPECT_TRUE(files.recycled.empty());
    EXPECT_TRUE(files.has("D:\\g\\two.rar"));
    EXPECT_EQ(archiveRows(),
              (std::vector<std::string>{
                  renamed("D:\\g\\one.rar", "setup.rar"),
                  "新名称 setup.rar 已被另一个文件占用（内容不同），保留原名：D:\\g\\two.rar"}));
}

TEST_F(RenameLoop, FailedDeletionKeepsTheArchiveAndSaysSo) {
    // tool.rar exists with the same content but has no row, so a.rar-style renaming of two.rar
    // finds it taken.
    files.addFile("D:\\g\\tool.rar", "copy");
    file("D:\\g\\two.rar", "copy");
    lister.add("D:\\g\\two.rar", {"tool.exe"});
    // Recycling fails, so the copy stays and the row says it could not be deleted instead of using
    // kNameTaken.
    files.recycleFails = true;

    auto totals = run();

    EXPECT_TRUE(files.has("D:\\g\\two.rar"));
    EXPECT_EQ(totals.notDeleted, 1);
    ASSERT_EQ(archiveRows().size(), 1u);
    EXPECT_EQ(lower()[0].find(kNameTaken), std::string::npos);
    EXPECT_EQ(lower()[0], "文件已存在！该文件无法删除，保留原名：D:\\g\\two.rar");
}

TEST_F(RenameLoop, NeverDeletesAnArchiveBecauseOfItself) {
    // The same name in another letter case, and a short name of the same file.
    file("D:\\g\\Setup.rar");
    lister.add("D:\\g\\Setup.rar", {"setup.exe"});
    file("D:\\g\\LONGNA~1.RAR");
    // The short name and the long name are the same file, and the entry gives the long one.
    files.addAlias("D:\\g\\LONGNA~1.RAR", "D:\\g\\longname.rar");
    lister.add("D:\\g\\LONGNA~1.RAR", {"longname.exe"});

    auto totals = run();

    EXPECT_EQ(totals.deleted + totals.renamed, 0);
    EXPECT_EQ(totals.alreadyNamed, 2);
    EXPECT_TRUE(files.recycled.empty());
    // compared stays empty: neither archive was ever compared against itself.
    EXPECT_TRUE(files.compared.empty());
    EXPECT_TRUE(files.has("D:\\g\\Setup.rar"));
    EXPECT_TRUE(archiveRows().empty());
}

TEST_F(RenameLoop, SuffixTestsIgnoreAsciiCase) {
    file("D:\\g\\A.RAR");
    // The entry keeps its own case for the name but the result ends in ".rar": Setup.EXE gives
    // Setup.rar.
    lister.add("D:\\g\\A.RAR", {"Setup.EXE"});
    run();
    EXPECT_TRUE(files.has("D:\\g\\Setup.rar"));
}

TEST_F(RenameLoop, SuffixTextsThatMatchNothingOrdinary) {
    file("D:\\g\\a.rar");
    lister.add("D:\\g\\a.rar", {"setup.exe", "odd."});
    // "..exe" ends neither entry, so a.rar stays as it is.
    run("..exe");
    EXPECT_TRUE(files.has("D:\\g\\a.rar"));

    // "." alone: only names ending in "." match; "odd." then gives "odd.rar".
    run(".");
    EXPECT_TRUE(files.has("D:\\g\\odd.rar"));
}

TEST_F(RenameLoop, EntryThatIsTheSuffixAloneIsPassedOver) {
    file("D:\\g\\a.rar");
    // "dir\\.exe" leaves an empty name once the folder and suffix go, so the next entry decides.
    lister.add("D:\\g\\a.rar", {"dir\\.exe", "real.exe"});
    run();
    EXPECT_TRUE(files.has("D:\\g\\real.rar"));
}

TEST_F(RenameLoop, ListingFailuresAndVolumesLeaveArchivesAlone) {
    // This row matches the kNoArchiver reason of the Unreadable suite below.
    file("D:\\g\\broken.rar"); // no listing: -1
    file("D:\\g\\empty.rar");
    // An empty listing counts as no match and writes no row.
    lister.add("D:\\g\\empty.rar", std::vector<std::string>{});
    file("D:\\g\\set.part1.rar");
    // A lone volume the loop cannot place in a set.
    lister.add("D:\\g\\set.part1.rar", {"big.exe"}, /*isVolume=*/true);

    auto totals = run();

    EXPECT_EQ(totals.renamed + totals.deleted, 0);
    EXPECT_EQ(totals.unreadable, 1);
    EXPECT_EQ(totals.noMatch, 1);
    EXPECT_EQ(totals.volumes, 1);
    EXPECT_EQ(files.all().size(), 3u);
    // Two rows for three archives: the empty one writes none.
    EXPECT_EQ(archiveRows(),
              (std::vector<std::string>{
                  "无法读取（本程序的读取组件无法运行），保留原名：D:\\g\\broken.rar",
                  // A volume that does not say its number
                  // keeps its whole set.
                  "无法确认分卷序号（set.part1.rar），整套分卷保留原名："
                  "D:\\g\\set.part1.rar"}));
}

// A whole set is renamed at its first volume after a match in its last; its other rows are
// passed over, and it counts once. A set short of its middle volume stays whole with one row.
TEST_F(RenameLoop, VolumeSetsAreRenamedWholeAtTheirFirstVolume) {
    // Only the last volume holds setup.exe; the whole set becomes setup.part1 to setup.part3.
    const std::vector<std::string> set = {"D:\\g\\x.part1.rar", "D:\\g\\x.part2.rar",
                                          "D:\\g\\x.part3.rar"};
    rr::test::addSet(files, lister, set,
                     {{"a.txt", "data.bin"}, {"data.bin"}, {"data.bin", "setup.exe"}});
    for (const std::string& path : set) {
        row(path);
    }
    const std::vector<std::string> broken = {"D:\\g\\y.part1.rar", "D:\\g\\y.part2.rar",
                                             "D:\\g\\y.part3.rar"};
    rr::test::addSet(files, lister, broken, {{"tool.exe"}});
    files.remove(broken[1]);
    // broken[1] is gone and has no row; broken[2]'s row is passed over once the set is kept at
    // broken[0].
    row(broken[0]);
    row(broken[2]);
    file("D:\\g\\single.rar");
    // single.rar already has the name its entry gives, so it writes no row.
    lister.add("D:\\g\\single.rar", {"single.exe"});

    auto totals = run();

    for (const char* name : {"setup.part1.rar", "setup.part2.rar", "setup.part3.rar", "y.part1.rar",
                             "y.part3.rar", "single.rar"}) {
        EXPECT_TRUE(files.has(std::string("D:\\g\\") + name)) << name;
    }
    EXPECT_EQ(totals.renamed, 1);
    EXPECT_EQ(totals.volumes, 1);
    EXPECT_EQ(archiveRows(),
              (std::vector<std::string>{
                  "整套分卷（共 3 卷）已改名为 setup.part1.rar 等：D:\\g\\x.part1.rar",
                  "分卷不全，缺少第 2 卷（y.part2.rar），整套分卷保留原名：D:\\g\\y.part1.rar"}));
}

struct HostileCase {
    // The entry name the only listing of a.rar holds.
    const char* entry;
    const char* resultName; // empty: the archive stays as it is
    bool matches = true;    // false: the suffix is no suffix of the entry's characters
};

// Each case runs on a fresh RenameLoop fixture.
class HostileNames : public RenameLoop, public testing::WithParamInterface<HostileCase> {};

TEST_P(HostileNames, OnlyPlainNamesInTheArchivesOwnFolder) {
    file("D:\\g\\a.rar");
    // victim.rar is never named by any case, so it must survive every case untouched.
    files.addFile("D:\\g\\victim.rar");
    lister.add("D:\\g\\a.rar", {GetParam().entry});

    run();

    std::string expected = GetParam().resultName;
    if (expected.empty()) {
        EXPECT_TRUE(files.has("D:\\g\\a.rar"));
        EXPECT_EQ(files.all().size(), 2u);
        std::vector<std::string> told;
        // A non-matching entry is no match, which writes no row.
        if (GetParam().matches) {
            told.push_back(kKeptUnusable + "D:\\g\\a.rar");
        }
        EXPECT_EQ(archiveRows(), told);
    } else {
        EXPECT_TRUE(files.has("D:\\g\\" + expected));
        EXPECT_FALSE(files.has("D:\\g\\a.rar"));
    }
    EXPECT_TRUE(files.recycled.empty());
    EXPECT_TRUE(files.has("D:\\g\\victim.rar"));
}

// Folder parts are stripped, so "..\\..\\evil.exe" still lands in D:\\g. Device names such as CON,
// "con " and lpt9.tar are refused, and COM0 is allowed. The characters : / * | and control
// characters are refused. A space or dots before the suffix are kept. The literal "a\x01" "b.exe"
// is split so that the b is not read as a third hex digit of the escape.
INSTANTIATE_TEST_SUITE_P(
    Cases, HostileNames,
    testing::Values(HostileCase{"..\\..\\evil.exe", "evil.rar"}, HostileCase{"CON.exe", ""},
                    HostileCase{"con .exe", ""}, HostileCase{"lpt9.tar.exe", ""},
                    HostileCase{"COM0.exe", "COM0.rar"}, HostileCase{"a:b.exe", ""},
                    HostileCase{"a/b.exe", ""}, HostileCase{"a*b.exe", ""},
                    HostileCase{"a|b.exe", ""},
                    HostileCase{"a\x01"
                                "b.exe",
                                ""},
                    HostileCase{"x .exe", "x .rar"}, HostileCase{"..exe", "..rar"},
                    HostileCase{"\x81.exe", "", false},
                    HostileCase{"\xB1\xED\x81\x5C.exe", "\xB1\xED\x81\x5C.rar"}));

TEST_F(RenameLoop, TrailByteBackslashDoesNotSplitTheName) {
    file("D:\\g\\a.rar");
    // A two-byte character whose second byte has the backslash value must not be cut as a folder
    // separator.
    lister.add("D:\\g\\a.rar", {"dir\\\x81\x5Cname.exe"});
    run();
    EXPECT_TRUE(files.has("D:\\g\\\x81\x5Cname.rar"));
}

TEST_F(RenameLoop, OverlongNewPathLeavesTheArchiveAlone) {
    // The old path is 249 characters and the new one 278; only the new one is refused.
    std::string dir = "D:\\" + std::string(240, 'd') + "\\";
    file(dir + "a.rar");
    lister.add(dir + "a.rar", {std::string(30, 'n') + ".exe"});
    run();
    EXPECT_TRUE(files.has(dir + "a.rar"));
    EXPECT_EQ(archiveRows(), std::vector<std::string>{
                                 "按压缩包内的文件名改名后路径过长，保留原名：" + dir + "a.rar"});
}

TEST_F(RenameLoop, VanishedOrChangedFilesAreToldAndLeftAlone) {
    // A row with a listing but no file: told as gone and never listed.
    row("D:\\g\\gone.rar");
    lister.add("D:\\g\\gone.rar", {"x.exe"});
    file("D:\\g\\changing.rar");
    lister.add("D:\\g\\changing.rar", {"y.exe"});
    // Touching the file during its listing makes the stamp taken before differ, so the archive is
    // kept as changed.
    lister.duringListing = [this](const std::string& path) {
        if (path == "D:\\g\\changing.rar") {
            files.touch(path);
        }
    };

    auto totals = run();

    EXPECT_EQ(totals.renamed, 0);
    EXPECT_EQ(lister.listed, (std::vector<std::string>{"D:\\g\\changing.rar"}));
    EXPECT_TRUE(files.has("D:\\g\\changing.rar"));
    EXPECT_EQ(archiveRows(),
              (std::vector<std::string>{"文件已不在原处，未处理：D:\\g\\gone.rar",
                                        "文件在处理期间被改动，保留原名：D:\\g\\changing.rar"}));
    EXPECT_EQ(totals.vanished, 1);
    EXPECT_EQ(totals.changed, 1);
}

// Names the walk could not give in code page 936 ("?" for each such character) and paths
// too long for the narrow calls are told, not passed over as vanished.
TEST_F(RenameLoop, PathsTheFileSystemCannotTakeAreTold) {
    row("D:\\g\\??.rar");
    // 262 characters, refused before listing, while the 249-character path above is accepted.
    std::string deep = "D:\\" + std::string(250, 'd') + "\\long.rar";
    row(deep);

    auto totals = run();

    EXPECT_TRUE(lister.listed.empty());
    EXPECT_EQ(totals.unusablePath, 2);
    EXPECT_EQ(archiveRows(),
              (std::vector<std::string>{
                  "文件名含有中文系统无法显示的字符，无法处理，保留原名：D:\\g\\??.rar",
                  "路径过长，无法处理，保留原名：" + deep}));
}

TEST_F(RenameLoop, FirstMatchingEntryThatGivesAUsableNameDecides) {
    file("D:\\g\\a.rar");
    // CON, a?b, Aux.x and a<b each give an unusable name and are passed over; good.exe decides and
    // later.exe is never used.
    lister.add("D:\\g\\a.rar",
               {"CON.exe", "a?b.exe", "Aux.x.exe", "a<b.exe", "good.exe", "later.exe"});
    auto totals = run();
    EXPECT_EQ(totals.renamed, 1);
    EXPECT_TRUE(files.has("D:\\g\\good.rar"));
}

TEST_F(RenameLoop, RenameRefusedKeepsTheArchiveAndSaysSo) {
    file("D:\\g\\a.rar");
    lister.add("D:\\g\\a.rar", {"tool.exe"});
    // Every rename fails, so the archive stays and is counted as refused.
    files.renameFails = true;
    auto totals = run();
    EXPECT_EQ(totals.renameRefused, 1);
    EXPECT_EQ(archiveRows(),
              std::vector<std::string>{"无法改名（文件正被使用或无权限），保留原名：D:\\g\\a.rar"});
}

// What the file under the new name is decides whether the archive may go.
struct TakenCase {
    const char* name;
    // Builds what sits under tool.rar before the run; AFolder and ALinkToACopy build no holder
    // file.
    std::function<void(RenameLoop&)> arrange;
    bool deleted;
    // Only read when deleted is false; the archive path follows it in the row.
    std::string keptRow; // the row's words when kept
};

class TakenName : public RenameLoop, public testing::WithParamInterface<TakenCase> {
public:
    static const std::string kArchive;
    static const std::string kHolder;
};
const std::string TakenName::kArchive = "D:\\g\\a.rar";
const std::string TakenName::kHolder = "D:\\g\\tool.rar";

TEST_P(TakenName, OnlyAByteForByteCopyIsDeleted) {
    // Some cases build the archive themselves, so it is only added here when absent.
    GetParam().arrange(*this);
    if (!files.has(kArchive)) {
        file(kArchive, "archive bytes");
        lister.addEntries(kArchive, {FakeLister::entry("tool.exe", 5, "CAFEBABE")});
    }

    auto totals = run();

    if (GetParam().deleted) {
        EXPECT_EQ(files.recycled, std::vector<std::string>{kArchive});
        EXPECT_EQ(totals.deleted, 1);
        EXPECT_EQ(archiveRows(), std::vector<std::string>{kNameTaken + kArchive});
        // The copy was held, refusing writes and deletion, while the archive went, and only then.
        EXPECT_EQ(files.heldWhileRecycling, std::vector<std::string>{"d:\\g\\tool.rar"});
    } else {
        EXPECT_TRUE(files.recycled.empty());
        EXPECT_TRUE(files.has(kArchive));
        EXPECT_EQ(totals.deleted, 0);
        EXPECT_EQ(archiveRows(), std::vector<std::string>{GetParam().keptRow + kArchive});
    }
    // The hold on the holder is released by the end of the run, whatever the outcome.
    EXPECT_TRUE(files.held.empty());
    // Whatever the outcome, the holder survives in some form: a file, a folder or a link.
    EXPECT_TRUE(files.has(kHolder) || files.directories.count("d:\\g\\tool.rar") != 0 ||
                files.links.count("d:\\g\\tool.rar") != 0);
}

std::string caseName(const testing::TestParamInfo<TakenCase>& info) {
    // Names each instantiated case after its name field.
    return info.param.name;
}

// The archive holds tool.exe of 5 bytes, CRC CAFEBABE, unless a case lists it otherwise.
void holder(RenameLoop& t, const std::string& bytes,
            const std::vector<rr::archiver::ListedEntry>& entries);

// A listing proves names, not content: whatever two listings agree on, only the same bytes
// make a copy.
INSTANTIATE_TEST_SUITE_P(
    Cases, TakenName,
    testing::Values(
        TakenCase{"SameBytes", [](RenameLoop& t) { holder(t, "archive bytes", {}); }, true, ""},
        TakenCase{"SameEntriesOtherBytes",
                  [](RenameLoop& t) {
                      // The listing matches the archive's, but the bytes differ, so the archive is
                      // kept.
                      holder(t, "other packing", {FakeLister::entry("tool.exe", 5, "CAFEBABE")});
                  },
                  false, kKeptDifferent},
        TakenCase{"ADownloadCutShort",
                  [](RenameLoop& t) {
                      // The same headers, so the same names, sizes and CRC32s, and the archiver
                      // stopped where the data ends.
                      holder(t, "archive", {FakeLister::entry("tool.exe", 5, "CAFEBABE")});
                      // The listing gave the entries, then reported damage at its end.
                      t.lister.listings.at(TakenName::kHolder).endedWith = ListingFailure::kDamaged;
                  },
                  false, kKeptDamaged},
        TakenCase{"ADamagedArchiveListingNothing",
                  [](RenameLoop& t) {
                      // No file listing is added here, so the failure below is all the lister has
                      // for the holder.
                      holder(t, "arch", {});
                      t.lister.fail(TakenName::kHolder, ListingFailure::kDamaged);
                  },
                  false, kKeptDamaged},
        TakenCase{"OtherEntries",
                  [](RenameLoop& t) {
                      // One entry matches; the extra entry makes the listings differ.
                      holder(t, "other packing",
                             {FakeLister::entry("tool.exe", 5, "CAFEBABE"),
                              FakeLister::entry("extra.txt", 1, "00000001")});
                  },
                  false, kKeptDifferent},
        TakenCase{"NotAnArchive",
                  [](RenameLoop& t) {
                      // The holder's listing reports that it is not an archive.
                      holder(t, "a text file", {});
                      t.lister.fail(TakenName::kHolder, ListingFailure::kNotArchive);
                  },
                  false, kKeptDifferent},
        TakenCase{"AFolder", [](RenameLoop& t) { t.files.directories.insert("d:\\g\\tool.rar"); },
                  false, kKeptFolder},
        TakenCase{"ALinkToACopy",
                  [](RenameLoop& t) {
                      // Equal bytes are not enough when the name is held by a link.
                      holder(t, "archive bytes", {});
                      t.files.links.insert("d:\\g\\tool.rar");
                  },
                  false, kKeptLink},
        TakenCase{"HolderCannotBeRead",
                  [](RenameLoop& t) {
                      holder(t, "archive bytes", {FakeLister::entry("tool.exe", 5, "CAFEBABE")});
                      // The bytes cannot be compared, so the archive is kept as in doubt.
                      t.files.makeUnreadable(TakenName::kHolder);
                  },
                  false, kKeptInDoubt},
        TakenCase{"NameTestFails",
                  [](RenameLoop& t) {
                      holder(t, "archive bytes", {});
                      // Whether the holder is the same file cannot be settled, so the archive is
                      // kept as in doubt.
                      t.files.makeUnknown(TakenName::kHolder);
                  },
                  false, kKeptInDoubt},
        TakenCase{"HashesOnlyAndSameBytes",
                  [](RenameLoop& t) {
                      // Both listings carry the same entry value, and the bytes are equal, so the
                      // archive may go.
                      t.file(TakenName::kArchive, "archive bytes");
                      t.lister.addEntries(TakenName::kArchive,
                                          {FakeLister::entry("tool.exe", 5, "BLAKE2sp")});
                      holder(t, "archive bytes", {FakeLister::entry("tool.exe", 5, "BLAKE2sp")});
                  },
                  true, ""}),
    caseName);

void holder(RenameLoop& t, const std::string& bytes,
            const std::vector<rr::archiver::ListedEntry>& entries) {
    // Entries are added only when given; an empty list leaves the holder with no listing unless
    // the case adds a failure.
    t.files.addFile(TakenName::kHolder, bytes);
    if (!entries.empty()) {
        t.lister.addEntries(TakenName::kHolder, entries);
    }
}

struct UnreadableCase {
    ListingFailure failure;
    const char* reason;
};

class Unreadable : public RenameLoop, public testing::WithParamInterface<UnreadableCase> {};

// Each listing failure adds one to unreadable and writes a row with its own reason.
TEST_P(Unreadable, EachReasonHasItsRow) {
    file("D:\\g\\a.rar");
    lister.fail("D:\\g\\a.rar", GetParam().failure);
    auto totals = run();
    EXPECT_EQ(totals.unreadable, 1);
    EXPECT_EQ(archiveRows(),
              std::vector<std::string>{std::string("无法读取（") + GetParam().reason +
                                       "），保留原名：D:\\g\\a.rar"});
}

INSTANTIATE_TEST_SUITE_P(
    Reasons, Unreadable,
    testing::Values(UnreadableCase{ListingFailure::kNoArchiver, "本程序的读取组件无法运行"},
                    UnreadableCase{ListingFailure::kCannotOpen, "文件无法打开"},
                    UnreadableCase{ListingFailure::kNotArchive, "不是RAR压缩包"},
                    UnreadableCase{ListingFailure::kDamaged, "压缩包已损坏"},
                    UnreadableCase{ListingFailure::kPassword, "文件名受密码保护"},
                    UnreadableCase{ListingFailure::kUnsupported, "不支持的压缩格式"},
                    UnreadableCase{ListingFailure::kTimedOut, "读取超时"},
                    UnreadableCase{ListingFailure::kTooLarge, "文件列表过大"},
                    UnreadableCase{ListingFailure::kUnreadable, "无法识别文件列表"}));

TEST_F(RenameLoop, AnArchiveGoneWhenItsListingFailedIsToldGoneNotUnreadable) {
    file("D:\\g\\a.rar");
    lister.fail("D:\\g\\a.rar", ListingFailure::kCannotOpen);
    // The file is removed while its listing fails, so the vanished check wins over the failure.
    lister.duringListing = [this](const std::string& path) { files.remove(path); };
    auto totals = run();
    EXPECT_EQ(totals.unreadable, 0);
    EXPECT_EQ(archiveRows(), std::vector<std::string>{"文件已不在原处，未处理：D:\\g\\a.rar"});
}

TEST_F(RenameLoop, TheSummaryCountsEveryFate) {
    const std::vector<rr::archiver::ListedEntry> tool = {
        FakeLister::entry("tool.exe", 5, "CAFEBABE")};
    file("D:\\g\\one.rar", "copy");
    lister.addEntries("D:\\g\\one.rar", tool);
    // tool.rar has a listing but no file until one.rar is renamed onto it.
    lister.addEntries("D:\\g\\tool.rar", tool);
    // two.rar has the same content as one.rar, so it is recycled as a copy.
    file("D:\\g\\two.rar", "copy");
    lister.addEntries("D:\\g\\two.rar", tool);
    // three.rar has other content and another entry, so it is kept as taken by a different file.
    file("D:\\g\\three.rar", "another");
    lister.addEntries("D:\\g\\three.rar", {FakeLister::entry("tool.exe", 6, "12345678")});
    file("D:\\g\\broken.rar");
    // con.exe gives a device name, so con.rar is kept with an unusable new name.
    file("D:\\g\\con.rar");
    lister.add("D:\\g\\con.rar", {"con.exe"});
    file("D:\\g\\readme.rar");
    lister.add("D:\\g\\readme.rar", {"readme.txt"});
    file("D:\\g\\empty.rar");
    lister.add("D:\\g\\empty.rar", std::vector<std::string>{});
    file("D:\\g\\notes.txt");

    run();

    std::vector<std::string> rows = lower();
    // Five rows: one renamed, two deleted, three, broken and con kept. Then the summary and the
    // reasons row follow. readme.rar and empty.rar are no match and, like notes.txt, write no row.
    ASSERT_EQ(rows.size(), 7u);
    EXPECT_EQ(rows[5], "完成：改名 1 个，删除重复 1 个，保留原名 3 个，无匹配文件 2 个。");
    EXPECT_EQ(rows[6], "保留原名的原因：无法读取 1，被不同文件占用 1，新名称不可用 1。");
}

TEST_F(RenameLoop, StopEndsAfterTheCurrentRow) {
    std::atomic<bool> stop{false};
    file("D:\\g\\a.rar");
    file("D:\\g\\b.rar");
    lister.add("D:\\g\\a.rar", {"one.exe"});
    lister.add("D:\\g\\b.rar", {"two.exe"});
    // Set during the first listing, so a.rar is finished and b.rar is never begun.
    lister.duringListing = [&stop](const std::string&) { stop = true; };

    auto totals = run(".exe", &stop);

    EXPECT_EQ(totals.rows, 1);
    EXPECT_TRUE(files.has("D:\\g\\one.rar"));
    EXPECT_TRUE(files.has("D:\\g\\b.rar"));
    EXPECT_EQ(units.history[UnitId::标签3].back(), kFinished);
}

} // namespace
