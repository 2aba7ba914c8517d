/*
 * Checks SettingsKeeper with fake units and a temporary folder. load fills 编辑框_路径 and 编辑框_后缀 from
 * the folder's settings file and empties any box that has no stored value. save writes both boxes
 * back and reports whether it succeeded. tellSaveFailureOnce adds kSaveFailedText to 超级列表框2 only
 * after a failed save, and only once. The last test wires load and save into the real main window.
 */
#include "app/settings_keeper.h"
#include "settings/settings_file.h"
#include "support/fake_units.h"
#include "support/window_test_support.h"
#include "ui/main_window.h"

#include <gtest/gtest.h>

using rr::app::SettingsKeeper;
using rr::ui::UnitId;

namespace {

// A fake whose boxes start with the main window's template texts.
rr::test::FakeUnits freshUnits() {
    // The template "exe" in 编辑框_后缀 lets each load test show that load overwrites a box when
    // nothing is stored, rather than leaving it as it was.
    rr::test::FakeUnits units;
    units.texts[UnitId::编辑框_路径] = "";
    units.texts[UnitId::编辑框_后缀] = "exe";
    return units;
}

} // namespace

TEST(SettingsKeeper, FirstStartEmptiesBothBoxes) {
    rr::test::TempFolder folder;
    rr::test::FakeUnits units = freshUnits();
    // A non-empty 编辑框_路径 shows that a first start, with no settings file, clears the box instead
    // of keeping what it held.
    units.texts[UnitId::编辑框_路径] = "left over";
    SettingsKeeper(folder.path()).load(units);
    EXPECT_EQ(units.texts[UnitId::编辑框_路径], "");
    EXPECT_EQ(units.texts[UnitId::编辑框_后缀], "");
}

TEST(SettingsKeeper, OnlyPathStoredLeavesSuffixEmpty) {
    rr::test::TempFolder folder;
    // Only the path entry is stored, so 编辑框_后缀 must lose its template "exe" and come back empty.
    folder.addFile("peizhi.ini", "[配置]\r\n路径=D:\\下载\\游戏\r\n");
    rr::test::FakeUnits units = freshUnits();
    SettingsKeeper(folder.path()).load(units);
    EXPECT_EQ(units.texts[UnitId::编辑框_路径], "D:\\下载\\游戏");
    EXPECT_EQ(units.texts[UnitId::编辑框_后缀], "");
}

TEST(SettingsKeeper, SavedBoxesComeBackAtTheNextStart) {
    struct Case {
        const char* name;
        std::string path;
        std::string suffix;
    };
    const Case cases[] = {
        {"chinese path", "E:\\压缩文件\\2024年", "exe"},
        {"empty path box", "", "iso"},
        {"empty suffix box", "C:\\data", ""},
        {"path with trail byte 0x5C", "C:\\\x9C\x5C", ".exe"},
    };
    // One folder serves every case, so each save overwrites the previous case's values; the
    // empty-box cases therefore show that an empty value is written, not skipped.
    rr::test::TempFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rr::test::FakeUnits before;
        before.texts[UnitId::编辑框_路径] = c.path;
        before.texts[UnitId::编辑框_后缀] = c.suffix;
        SettingsKeeper keeper(folder.path());
        ASSERT_TRUE(keeper.save(before));

        rr::test::FakeUnits after = freshUnits();
        SettingsKeeper(folder.path()).load(after);
        EXPECT_EQ(after.texts[UnitId::编辑框_路径], c.path);
        EXPECT_EQ(after.texts[UnitId::编辑框_后缀], c.suffix);
    }
}

TEST(SettingsKeeper, FailedSaveIsToldOnceInTheLowerList) {
    rr::test::TempFolder folder;
    // The keeper points into a folder that does not exist, so every save fails.
    SettingsKeeper keeper(folder.path() + "\\absent");
    rr::test::FakeUnits units = freshUnits();
    // With one row already numbered "1", the failure row gets "2"; two failed saves still leave
    // only two rows, and 标签3 gets nothing.
    units.rows[UnitId::超级列表框2] = {{"1", "C:\\a.rar"}};

    EXPECT_FALSE(keeper.save(units));
    keeper.tellSaveFailureOnce(units);
    EXPECT_FALSE(keeper.save(units));
    keeper.tellSaveFailureOnce(units);

    const auto& rows = units.rows[UnitId::超级列表框2];
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].number, "2");
    EXPECT_EQ(rows[1].path, rr::app::kSaveFailedText);
    EXPECT_TRUE(units.history[UnitId::标签3].empty());
}

TEST(SettingsKeeper, SuccessfulSaveTellsNothing) {
    rr::test::TempFolder folder;
    SettingsKeeper keeper(folder.path());
    rr::test::FakeUnits units = freshUnits();
    EXPECT_TRUE(keeper.save(units));
    keeper.tellSaveFailureOnce(units);
    EXPECT_TRUE(units.rows[UnitId::超级列表框2].empty());
}

// The real window: its creation event loads, so the template "exe" never survives a first
// start, and its destruction event saves what the boxes hold then.
TEST(SettingsKeeper, MainWindowLoadsAtCreationAndSavesAtDestruction) {
    rr::test::TempFolder folder;
    SettingsKeeper keeper(folder.path());
    rr::ui::MainWindowHandlers handlers;
    // Both handlers hold the keeper by reference, and it is declared before the window is made, so
    // it is alive through DestroyWindow.
    handlers.onCreated = [&keeper](rr::ui::Units& units) { keeper.load(units); };
    handlers.onDestroying = [&keeper](rr::ui::Units& units) { keeper.save(units); };
    HWND window = rr::ui::createMainWindow(GetModuleHandleA(nullptr), std::move(handlers));
    ASSERT_NE(window, nullptr);
    rr::ui::Units& units = rr::ui::unitsOf(window);
    EXPECT_EQ(units.text(UnitId::编辑框_路径), "");
    EXPECT_EQ(units.text(UnitId::编辑框_后缀), "");

    units.setText(UnitId::编辑框_路径, "D:\\新建文件夹");
    units.setText(UnitId::编辑框_后缀, "apk");
    DestroyWindow(window);
    rr::test::pumpPending();

    // The stored values are read straight from the file, without a keeper, so this check does not
    // depend on load.
    std::string file = rr::settings::settingsFilePath(folder.path());
    using rr::settings::readSettingsValue;
    EXPECT_EQ(readSettingsValue(file, rr::settings::kSection, rr::settings::kPathEntry),
              "D:\\新建文件夹");
    EXPECT_EQ(readSettingsValue(file, rr::settings::kSection, rr::settings::kSuffixEntry), "apk");
}
