#include "rename/run_report.h"

#include <gtest/gtest.h>

namespace {

using rr::rename::Action;
using rr::rename::LoopTotals;
using rr::rename::Outcome;
using rr::rename::reportText;
using rr::rename::summaryText;

TEST(RunReport, RowsSayWhatHappenedBeforeThePath) {
    EXPECT_EQ(reportText(Action::renamedTo("setup.rar"), "D:\\g\\a.rar"),
              "已改名为 setup.rar：D:\\g\\a.rar");
    EXPECT_EQ(reportText({Outcome::kDeletedDuplicate}, "D:\\g\\b.rar"),
              "文件已存在！该文件被删除！D:\\g\\b.rar");
    for (Outcome quiet :
         {Outcome::kNotArchive, Outcome::kPassedOver, Outcome::kNoMatch, Outcome::kAlreadyNamed}) {
        EXPECT_EQ(reportText({quiet}, "D:\\g\\c.rar"), "") << static_cast<int>(quiet);
    }
    for (Outcome kept :
         {Outcome::kUnreadable, Outcome::kNameUnusable, Outcome::kTakenByDifferent,
          Outcome::kTakenInDoubt, Outcome::kDuplicateNotDeleted, Outcome::kRenameRefused}) {
        const std::string path = "D:\\g\\c.rar";
        std::string row = reportText({kept}, path);
        ASSERT_GT(row.size(), path.size());
        EXPECT_EQ(row.substr(row.size() - path.size()), path) << row;
        // The words before the path fit beside it in the list's width.
        EXPECT_LE(row.size() - path.size(), 48u) << row;
    }
}

TEST(RunReport, SummaryCountsEachFateAndNamesOnlyReasonsThatOccurred) {
    LoopTotals totals;
    for (Outcome o :
         {Outcome::kRenamed, Outcome::kRenamed, Outcome::kDeletedDuplicate, Outcome::kNoMatch,
          Outcome::kNotArchive, Outcome::kPassedOver, Outcome::kSetNotWhole, Outcome::kTakenInDoubt,
          Outcome::kTakenInDoubt, Outcome::kAlreadyNamed}) {
        totals.count(o);
    }
    EXPECT_EQ(summaryText(totals), "完成：改名 2 个，删除重复 1 个，保留 3 个（无法确认相同 2，"
                                   "分卷 1），已是新名称 1 个，无匹配文件 1 个。");
    EXPECT_EQ(summaryText(LoopTotals{}), "完成：改名 0 个，删除重复 0 个，无匹配文件 0 个。");
}

} // namespace
