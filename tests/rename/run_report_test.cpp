/*
 * Checks the words a rename run shows: reportRows turns one Verdict and its archive's path into
 * rows for the lower list, and summaryRows turns LoopTotals into the closing summary. Verdicts are
 * built by hand here, so each text is tested with no file system involved.
 */
#include "rename/run_report.h"

#include <gtest/gtest.h>

namespace {

using rr::rename::HolderKind;
using rr::rename::LoopTotals;
using rr::rename::Outcome;
using rr::rename::reportRows;
using rr::rename::summaryRows;
using rr::rename::Verdict;

// Builds a kRenamed verdict; size is the number of members in the unit, so 1 gives single-archive
// words and 3 gives whole-set words, and damaged adds the damaged-or-incomplete note.
Verdict renamed(const std::string& name, std::size_t size, bool damaged = false) {
    Verdict v(Outcome::kRenamed);
    v.newName = name;
    v.unitSize = size;
    v.damaged = damaged;
    return v;
}

// Starts from concerning() with the name that would be taken, then sets what holds that name; size
// again picks single or set words, as kFolder with 3 shows.
Verdict heldBy(HolderKind kind, std::size_t size) {
    Verdict v = rr::rename::concerning(Outcome::kTakenByDifferent, "D:\\g\\setup.rar", 1);
    v.holder = kind;
    v.unitSize = size;
    return v;
}

// The words follow the unit's size: one archive, or a set as a whole.
TEST(RunReport, RowsSayWhatHappenedBeforeThePath) {
    const std::string path = "D:\\g\\a.rar";
    const std::pair<Verdict, std::string> cases[] = {
        {renamed("setup.rar", 1), "已改名为 setup.rar："},
        {renamed("setup.rar", 1, true), "已改名为 setup.rar（压缩包已损坏或不完整）："},
        {renamed("setup.part1.rar", 3), "整套分卷（共 3 卷）已改名为 setup.part1.rar 等："},
        {renamed("setup.part1.rar", 3, true),
         "整套分卷（共 3 卷）已改名为 setup.part1.rar 等，其中有分卷已损坏或不完整："},
        {Verdict(Outcome::kDeletedDuplicate), "文件已存在！该文件被删除！"},
        {heldBy(HolderKind::kDifferent, 1),
         "新名称 setup.rar 已被另一个文件占用（内容不同），保留原名："},
        {heldBy(HolderKind::kDamagedArchive, 1),
         "新名称 setup.rar 已被一个损坏或不完整的压缩包占用，保留原名："},
        {heldBy(HolderKind::kFolder, 3), "新名称 setup.rar 已被一个文件夹占用，整套分卷保留原名："},
        {heldBy(HolderKind::kLink, 1), "新名称 setup.rar 已被一个链接占用，保留原名："},
        {heldBy(HolderKind::kUnreadable, 1),
         "新名称 setup.rar 已被占用，无法确认是同一文件，保留原名："},
        {Verdict(Outcome::kVanished), "文件已不在原处，未处理："},
        {Verdict(Outcome::kChanged), "文件在处理期间被改动，保留原名："},
    };
    for (const auto& [verdict, words] : cases) {
        // Each verdict must give exactly one row: its words directly followed by the path.
        EXPECT_EQ(reportRows(verdict, path), std::vector<std::string>{words + path}) << words;
    }
    for (Outcome quiet :
         {Outcome::kNotArchive, Outcome::kDealtWith, Outcome::kNoMatch, Outcome::kAlreadyNamed}) {
        // These outcomes are quiet and add no row at all.
        EXPECT_TRUE(reportRows(Verdict(quiet), path).empty()) << static_cast<int>(quiet);
    }
    for (Outcome kept :
         {Outcome::kUnreadable, Outcome::kNameUnusable, Outcome::kTakenByDifferent,
          Outcome::kTakenInDoubt, Outcome::kDuplicateNotDeleted, Outcome::kRenameRefused,
          Outcome::kUnshownName, Outcome::kPathTooLong, Outcome::kChanged, Outcome::kVanished}) {
        // Every outcome that keeps the old name gives one row ending with the path, whatever its
        // words.
        std::vector<std::string> rows = reportRows(Verdict(kept), path);
        ASSERT_EQ(rows.size(), 1U) << static_cast<int>(kept);
        EXPECT_EQ(rows[0].substr(rows[0].size() - path.size()), path) << rows[0];
    }
}

TEST(RunReport, SummaryCountsEachFateAndNamesOnlyReasonsThatOccurred) {
    LoopTotals totals;
    for (Outcome o :
         {Outcome::kRenamed, Outcome::kRenamed, Outcome::kDeletedDuplicate, Outcome::kNoMatch,
          Outcome::kNotArchive, Outcome::kDealtWith, Outcome::kSetNotWhole, Outcome::kTakenInDoubt,
          Outcome::kTakenInDoubt, Outcome::kAlreadyNamed, Outcome::kVanished, Outcome::kChanged,
          Outcome::kUnshownName}) {
        // Of these thirteen, kNotArchive and kDealtWith show nowhere; kSetNotWhole, both
        // kTakenInDoubt, kChanged and kUnshownName make the five kept, then appear again by reason
        // in the second row.
        totals.count(o);
    }
    EXPECT_EQ(
        summaryRows(totals),
        (std::vector<std::string>{
            "完成：改名 2 个，删除重复 1 个，保留原名 5 个，已是新名称 1 个，已不在原处 1 个，"
            "无匹配文件 1 个。",
            "保留原名的原因：无法确认相同 2，分卷 1，处理期间被改动 1，文件名或路径无法处理 1。"}));
    // Empty totals still name renamed, deleted and no-match counts as zero, with no reasons row.
    EXPECT_EQ(summaryRows(LoopTotals{}),
              std::vector<std::string>{"完成：改名 0 个，删除重复 0 个，无匹配文件 0 个。"});
}

} // namespace
