// The release package's exe run once, end to end, where scripts/package --check unzipped it
// (a folder with a Chinese name): a small folder of archives is typed into its window with the
// suffix, 按钮2 pressed, and the files, the lower list and the settings it keeps beside itself
// checked once the window is closed. Usage: package_run EXE (a host path under Wine).

#include "rename/run_report.h"
#include "rename/run_texts.h"
#include "settings/settings_file.h"
#include "support/temp_tree_win.h"
#include "tests/support/rar_writer.h"
#include "tests/support/running_tool.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using rr::test::fileExists;
using rr::ui::UnitId;
using Names = std::vector<std::string>;

std::string g_exe;

// An archive holding one entry, its name in UTF-8.
std::string archiveHolding(const std::string& entry) {
    rar_writer::Item item;
    item.name = entry;
    item.data = "data of " + entry;
    rar_writer::Archive a;
    a.items.push_back(item);
    std::vector<std::uint8_t> bytes = rar_writer::write(a);
    return std::string(bytes.begin(), bytes.end());
}

std::string renamedRow(const std::string& name, const std::string& path) {
    return std::string(rr::rename::kRenamedStart) + name + std::string(rr::rename::kBeforePath) +
           path;
}

TEST(PackageExe, RenamesAFolderOfArchivesThroughItsWindow) {
    rr::test::TempTree tree("待改名的压缩包");
    const std::string folder = tree.path() + "下载";
    ASSERT_TRUE(rr::test::makeDirectory(folder));
    const std::string download = archiveHolding("setup.exe");
    const std::string first = folder + "\\a.rar";
    const std::string copy = folder + "\\副本.rar"; // the same download twice
    const std::string tools = folder + "\\工具包.rar";
    const std::string readme = folder + "\\说明.rar";
    ASSERT_TRUE(rr::test::writeBytes(first, download));
    ASSERT_TRUE(rr::test::writeBytes(copy, download));
    ASSERT_TRUE(rr::test::writeBytes(tools, archiveHolding(u8"程序/启动.exe")));
    ASSERT_TRUE(rr::test::writeBytes(readme, archiveHolding(u8"读我.txt")));

    rr::test::RunningTool tool(g_exe);
    ASSERT_NE(tool.main(), nullptr) << "the window of " << g_exe << " did not appear";
    tool.setText(UnitId::编辑框_路径, folder);
    tool.setText(UnitId::编辑框_后缀, "exe");
    ASSERT_TRUE(tool.pressRenameAndWait());

    // Whichever of the two copies the walk meets first takes the name; the other goes.
    EXPECT_EQ(rr::test::readBytes(folder + "\\setup.rar"), download);
    EXPECT_FALSE(fileExists(first) || fileExists(copy));
    EXPECT_TRUE(fileExists(folder + "\\启动.rar"));
    EXPECT_FALSE(fileExists(tools));
    EXPECT_TRUE(fileExists(readme));

    rr::rename::RunTotals totals;
    for (rr::rename::Outcome outcome :
         {rr::rename::Outcome::kRenamed, rr::rename::Outcome::kRenamed,
          rr::rename::Outcome::kDeletedDuplicate, rr::rename::Outcome::kNoMatch}) {
        totals.count(outcome);
    }
    const Names summary = rr::rename::summaryRows(totals);
    Names rows = tool.lowerColumn(1);
    ASSERT_EQ(rows.size(), 3 + summary.size());
    Names told(rows.begin(), rows.begin() + 3);
    const bool firstRenamed =
        std::find(told.begin(), told.end(), renamedRow("setup.rar", first)) != told.end();
    const std::string renamed = firstRenamed ? first : copy;
    const std::string deleted = firstRenamed ? copy : first;
    std::sort(told.begin(), told.end());
    Names expected = {renamedRow("setup.rar", renamed), renamedRow("启动.rar", tools),
                      std::string(rr::rename::kNameTaken) + deleted};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(told, expected);
    EXPECT_EQ(Names(rows.begin() + 3, rows.end()), summary);

    EXPECT_EQ(tool.closeAndWait(), 0);
    // The settings land beside the exe, in the folder with the Chinese name.
    const std::string exeFolder = g_exe.substr(0, g_exe.find_last_of('\\'));
    const std::string settings = rr::settings::settingsFilePath(exeFolder);
    EXPECT_EQ(
        rr::settings::readSettingsValue(settings, rr::settings::kSection, rr::settings::kPathEntry),
        folder);
}

} // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: package_run EXE\n");
        return 2;
    }
    g_exe = rr::test::hostPath(argv[1]);
    return RUN_ALL_TESTS();
}
