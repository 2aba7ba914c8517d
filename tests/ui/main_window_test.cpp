/*
 * Drives the main window through real Win32 messages on the test thread and checks its frame, unit
 * places and styles, colours, keyboard handling, collection runs, the folder dialog and calls made
 * from other threads. The fixture creates one window per test whose rename handler hands each
 * press of 按钮2 to job_, and destroys it afterwards. Units are reached through the control ID of
 * each UnitId, and many checks read state back through the Units object of the window. Tests that
 * involve other threads wait with pumpUntil on the test thread, which owns the window, so calls
 * those threads route to the window can be served meanwhile.
 */
#include "app/rename_job.h"
#include "support/window_test_support.h"
#include "ui/look.h"
#include "ui/main_window.h"
#include "ui/main_window_layout.h"
#include "ui/tab_order.h"
#include "ui/window_units.h"

#include <gtest/gtest.h>

#include <commctrl.h>
#include <shlobj.h>

#include <algorithm>
#include <new>
#include <set>
#include <stdexcept>

using rr::ui::UnitId;

namespace {

// Destroys a window made inside a test when the scope ends, even after a failed ASSERT returns
// early; the IsWindow check skips a window that has already gone, as in the close-during-run test,
// and the pump handles what destruction left queued.
struct WindowCloser {
    HWND window;
    ~WindowCloser() {
        if (IsWindow(window)) {
            DestroyWindow(window);
        }
        rr::test::pumpPending();
    }
};

// Finds the child through the control ID the layout assigns to the unit; GetDlgItem gives null
// when the window has no such child.
HWND unitWindow(HWND main, UnitId id) {
    return GetDlgItem(main, rr::ui::controlId(id));
}

std::string className(HWND window) {
    char name[64] = {};
    // Names longer than the 64-byte buffer are cut by GetClassNameA, which is enough for the short
    // class names compared here.
    GetClassNameA(window, name, sizeof(name));
    return name;
}

using rr::test::rectInClient;
using rr::test::windowText;

// Simulates Tab or Shift+Tab by handing a WM_KEYDOWN for the focused control straight to
// handleMainWindowKeys, which must report it handled; Shift is cleared afterwards so later key
// checks on this thread see it up.
void pressTab(HWND main, bool shift) {
    BYTE keys[256];
    GetKeyboardState(keys);
    // The synthetic message carries no modifier, so Shift can only come from the thread's key
    // state; 0x80 is the key-down bit.
    keys[VK_SHIFT] = shift ? 0x80 : 0;
    SetKeyboardState(keys);
    MSG message{GetFocus(), WM_KEYDOWN, VK_TAB, 0, 0, {}};
    EXPECT_TRUE(rr::ui::handleMainWindowKeys(main, message));
    keys[VK_SHIFT] = 0;
    SetKeyboardState(keys);
}

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        rr::ui::MainWindowHandlers handlers;
        // Every press of 按钮2 in the fixture's window starts a real run on job_, so the collection
        // tests exercise the job end to end.
        handlers.onRenamePressed = [this](rr::ui::Units& units, rr::ui::RunRequest request) {
            job_.start(units, std::move(request));
        };
        main_ = rr::ui::createMainWindow(GetModuleHandleA(nullptr), std::move(handlers));
        ASSERT_NE(main_, nullptr);
        // Activation and the pump let the initial focus settle before a test checks GetFocus.
        SetForegroundWindow(main_);
        rr::test::pumpPending();
    }
    void TearDown() override {
        if (IsWindow(main_)) {
            // The window goes before job_, which is destroyed with the fixture after TearDown
            // returns.
            DestroyWindow(main_);
        }
        rr::test::pumpPending();
    }

    HWND unit(UnitId id) const { return unitWindow(main_, id); }

    // Presses 按钮2 and waits for the run to end.
    void runCollection(const std::string& directory) {
        rr::ui::Units& units = rr::ui::unitsOf(main_);
        units.setText(UnitId::编辑框_路径, directory);
        SendMessageA(unit(UnitId::按钮2), BM_CLICK, 0, 0);
        // The run may still be under way when BM_CLICK returns; pumpUntil keeps the window's
        // messages flowing until runInProgress turns false, and the ASSERT stops the calling test
        // if it never does.
        ASSERT_TRUE(rr::test::pumpUntil([this] { return !rr::ui::runInProgress(main_); }));
    }

    // Reads one column of every row, from row 0 for rowCount rows, as text.
    std::vector<std::string> column(UnitId list, int col) {
        rr::ui::Units& units = rr::ui::unitsOf(main_);
        return units.cells(list, col, 0, units.rowCount(list));
    }

    rr::app::RenameJob job_;
    // Keeps the stop flag a run was handed, so the close-during-run test can read it after its
    // handler has returned.
    std::shared_ptr<const std::atomic<bool>> stop_;
    HWND main_ = nullptr;
};

} // namespace

// Expects a fixed 560 by 409 frame centred on the screen: on a 1920 by 1080 screen left is (1920 -
// 560) / 2 = 680 and top is (1080 - 409) / 2 = 335 with integer division.
TEST_F(MainWindowTest, WindowFrameSizeAndPlace) {
    RECT r;
    GetWindowRect(main_, &r);
    EXPECT_EQ(r.right - r.left, 560);
    EXPECT_EQ(r.bottom - r.top, 409);
    EXPECT_EQ(r.left, (GetSystemMetrics(SM_CXSCREEN) - 560) / 2);
    EXPECT_EQ(r.top, (GetSystemMetrics(SM_CYSCREEN) - 409) / 2);
    LONG style = GetWindowLongA(main_, GWL_STYLE);
    EXPECT_TRUE(style & WS_SYSMENU);
    EXPECT_TRUE(style & WS_MINIMIZEBOX);
    EXPECT_FALSE(style & WS_MAXIMIZEBOX);
    EXPECT_FALSE(style & WS_THICKFRAME);
    EXPECT_EQ(GetMenu(main_), nullptr);
    // rfind from position 0 tests only for a prefix; the next check requires more text after it.
    EXPECT_EQ(windowText(main_).rfind("VeskoRAR批量改名工具 V2.1", 0), 0u);
    EXPECT_GT(windowText(main_).size(), std::string("VeskoRAR批量改名工具 V2.1").size());
}

// Walks the child windows in stacking order alongside kMainUnits, so the table's order must also
// be the windows' order, and checks each unit's place, state, font, class and style by its kind.
TEST_F(MainWindowTest, UnitsInStackingOrderWithTheirPlacesAndTexts) {
    HWND child = GetWindow(main_, GW_CHILD);
    HFONT guiFont = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    for (const rr::ui::UnitLayout& layout : rr::ui::kMainUnits) {
        HWND u = unit(layout.id);
        ASSERT_NE(u, nullptr);
        EXPECT_EQ(child, u) << "stacking order at " << layout.text;
        child = GetWindow(child, GW_HWNDNEXT);
        // Layout places are in the main window's client coordinates, so the rectangle is taken
        // relative to that client area.
        RECT r = rectInClient(main_, u);
        EXPECT_EQ(r.left, layout.left) << layout.text;
        EXPECT_EQ(r.top, layout.top) << layout.text;
        EXPECT_EQ(r.right - r.left, layout.width) << layout.text;
        EXPECT_EQ(r.bottom - r.top, layout.height) << layout.text;
        EXPECT_TRUE(IsWindowVisible(u) && IsWindowEnabled(u));
        // The font is compared by handle, so each unit must carry the stock DEFAULT_GUI_FONT
        // object itself.
        EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageA(u, WM_GETFONT, 0, 0)), guiFont);
        LONG style = GetWindowLongA(u, GWL_STYLE);
        LONG ex = GetWindowLongA(u, GWL_EXSTYLE);
        switch (layout.kind) {
        case rr::ui::UnitKind::Button:
            EXPECT_EQ(className(u), "Button");
            EXPECT_EQ(style & BS_TYPEMASK, BS_PUSHBUTTON);
            EXPECT_TRUE(style & WS_TABSTOP);
            EXPECT_EQ(windowText(u), layout.text);
            break;
        case rr::ui::UnitKind::Edit:
            EXPECT_EQ(className(u), "Edit");
            EXPECT_TRUE(style & ES_AUTOHSCROLL);
            EXPECT_FALSE(style & (ES_PASSWORD | ES_READONLY | ES_NUMBER | ES_UPPERCASE |
                                  ES_LOWERCASE | ES_MULTILINE | ES_NOHIDESEL));
            EXPECT_TRUE(ex & WS_EX_CLIENTEDGE);
            break;
        case rr::ui::UnitKind::Label:
            EXPECT_EQ(className(u), "Static");
            EXPECT_TRUE(style & SS_NOPREFIX);
            EXPECT_TRUE(style & SS_CENTERIMAGE);
            EXPECT_FALSE(style & WS_TABSTOP);
            EXPECT_FALSE(style & WS_BORDER);
            EXPECT_EQ(windowText(u), layout.text);
            break;
        case rr::ui::UnitKind::List:
            EXPECT_EQ(className(u), "SysListView32");
            EXPECT_EQ(style & LVS_TYPEMASK, LVS_REPORT);
            EXPECT_TRUE(style & LVS_SINGLESEL);
            EXPECT_FALSE(style & (LVS_SHOWSELALWAYS | LVS_NOSORTHEADER | LVS_EDITLABELS));
            EXPECT_TRUE(ex & WS_EX_CLIENTEDGE);
            // Only the five extended styles named are masked in, so others the list may carry do
            // not matter; of those five, only full-row selection may be set.
            EXPECT_EQ(ListView_GetExtendedListViewStyle(u) &
                          (LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES | LVS_EX_CHECKBOXES |
                           LVS_EX_HEADERDRAGDROP | LVS_EX_TRACKSELECT),
                      static_cast<DWORD>(LVS_EX_FULLROWSELECT));
            EXPECT_EQ(ListView_GetItemCount(u), 0);
            break;
        }
    }
    // Null here means the window has no children beyond those in kMainUnits.
    EXPECT_EQ(child, nullptr);
    // The edit box's template text until settings replace it.
    EXPECT_EQ(windowText(unit(UnitId::编辑框_后缀)), "exe");
}

// Both lists share a 40-wide number column and differ in the path column: 480 for 超级列表框1, 800 for
// 超级列表框2.
TEST_F(MainWindowTest, ListColumnsAndColours) {
    struct {
        UnitId list;
        int pathWidth;
    } lists[] = {{UnitId::超级列表框1, 480}, {UnitId::超级列表框2, 800}};
    for (const auto& l : lists) {
        HWND u = unit(l.list);
        EXPECT_EQ(ListView_GetColumnWidth(u, 0), 40);
        EXPECT_EQ(ListView_GetColumnWidth(u, 1), l.pathWidth);
        char title[32] = {};
        LVCOLUMNA col{};
        col.mask = LVCF_TEXT | LVCF_FMT;
        col.pszText = title;
        col.cchTextMax = sizeof(title);
        ASSERT_TRUE(SendMessageA(u, LVM_GETCOLUMNA, 0, reinterpret_cast<LPARAM>(&col)));
        EXPECT_STREQ(title, "序号");
        EXPECT_EQ(col.fmt & LVCFMT_JUSTIFYMASK, LVCFMT_LEFT);
        // Set again before the second read so it also gets the whole buffer.
        col.cchTextMax = sizeof(title);
        ASSERT_TRUE(SendMessageA(u, LVM_GETCOLUMNA, 1, reinterpret_cast<LPARAM>(&col)));
        EXPECT_STREQ(title, "文件路径");
        // Blue behind the rows, black text on white item cells.
        EXPECT_EQ(ListView_GetBkColor(u), RGB(0, 0, 255));
        EXPECT_EQ(ListView_GetTextColor(u), RGB(0, 0, 0));
        EXPECT_EQ(ListView_GetTextBkColor(u), RGB(255, 255, 255));
    }
}

// Sends the colour messages the window gets while its units paint and checks the colours it sets
// on a memory DC and the brush it returns: labels are yellow on RGB(0, 136, 255), edit boxes blue
// on yellow.
TEST_F(MainWindowTest, LabelAndEditColours) {
    HDC dc = CreateCompatibleDC(nullptr);
    // The LRESULT of a colour message is the brush handle; GetObjectA fills a LOGBRUSH whose
    // colour is compared.
    auto brushColour = [](LRESULT brush) {
        LOGBRUSH lb{};
        GetObjectA(reinterpret_cast<HBRUSH>(brush), sizeof(lb), &lb);
        return lb.lbColor;
    };
    for (UnitId label : {UnitId::标签1, UnitId::标签2, UnitId::标签3, UnitId::标签4}) {
        LRESULT brush = SendMessageA(main_, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                                     reinterpret_cast<LPARAM>(unit(label)));
        EXPECT_EQ(GetTextColor(dc), RGB(255, 255, 0));
        EXPECT_EQ(GetBkColor(dc), RGB(0, 136, 255));
        EXPECT_EQ(brushColour(brush), RGB(0, 136, 255));
    }
    for (UnitId edit : {UnitId::编辑框_路径, UnitId::编辑框_后缀}) {
        LRESULT brush = SendMessageA(main_, WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc),
                                     reinterpret_cast<LPARAM>(unit(edit)));
        EXPECT_EQ(GetTextColor(dc), RGB(0, 0, 255));
        EXPECT_EQ(GetBkColor(dc), RGB(255, 255, 0));
        EXPECT_EQ(brushColour(brush), RGB(255, 255, 0));
    }
    DeleteDC(dc);
    // The window's own background.
    HDC windowDc = GetDC(main_);
    SendMessageA(main_, WM_ERASEBKGND, reinterpret_cast<WPARAM>(windowDc), 0);
    // Pixel (2, 2) after WM_ERASEBKGND shows the window fills its background with the labels'
    // background colour.
    EXPECT_EQ(GetPixel(windowDc, 2, 2), RGB(0, 136, 255));
    ReleaseDC(main_, windowDc);
}

// Forward step i must land on order[i % 7], so the seventh press wraps back to 超级列表框1; the
// backward loop then goes from order[6] down to order[0].
TEST_F(MainWindowTest, TabCycleBothWaysAndPastADisabledButton) {
    const std::vector<UnitId> order{UnitId::超级列表框1, UnitId::按钮2,       UnitId::按钮1,
                                    UnitId::编辑框_路径, UnitId::超级列表框2, UnitId::编辑框_后缀,
                                    UnitId::按钮3};
    EXPECT_EQ(GetFocus(), unit(UnitId::超级列表框1)) << "first unit of the tab order";
    for (std::size_t i = 1; i <= order.size(); ++i) {
        pressTab(main_, false);
        EXPECT_EQ(GetFocus(), unit(order[i % order.size()])) << "forward step " << i;
    }
    for (std::size_t i = order.size(); i-- > 0;) {
        pressTab(main_, true);
        EXPECT_EQ(GetFocus(), unit(order[i])) << "backward to " << i;
    }
    // A disabled 按钮2 must be skipped both ways, from 超级列表框1 straight to 按钮1 and back.
    rr::ui::unitsOf(main_).setEnabled(UnitId::按钮2, false);
    SetFocus(unit(UnitId::超级列表框1));
    pressTab(main_, false);
    EXPECT_EQ(GetFocus(), unit(UnitId::按钮1));
    pressTab(main_, true);
    EXPECT_EQ(GetFocus(), unit(UnitId::超级列表框1));
}

// The key handler swallows Escape and Enter: the window neither closes nor moves focus, even after
// queued messages are pumped.
TEST_F(MainWindowTest, EscAndEnterDoNothing) {
    SetFocus(unit(UnitId::按钮1));
    for (WPARAM key : {VK_ESCAPE, VK_RETURN}) {
        MSG message{GetFocus(), WM_KEYDOWN, key, 0, 0, {}};
        EXPECT_TRUE(rr::ui::handleMainWindowKeys(main_, message));
    }
    rr::test::pumpPending();
    EXPECT_TRUE(IsWindow(main_));
    EXPECT_EQ(GetFocus(), unit(UnitId::按钮1));
}

// Focus is cleared between deactivation and activation, so the check can only pass if the window
// restores the unit it had focused.
TEST_F(MainWindowTest, FocusComesBackOnReactivation) {
    SetFocus(unit(UnitId::编辑框_后缀));
    SendMessageA(main_, WM_ACTIVATE, WA_INACTIVE, 0);
    SetFocus(nullptr);
    SendMessageA(main_, WM_ACTIVATE, WA_ACTIVE, 0);
    EXPECT_EQ(GetFocus(), unit(UnitId::编辑框_后缀));
}

// Calls Units from a worker while the test thread pumps; the worker's own reads must see its
// earlier writes.
TEST_F(MainWindowTest, UnitOperationsFromAWorkerThread) {
    rr::ui::Units& units = rr::ui::unitsOf(main_);
    bool done = false;
    std::string read;
    int row = -2;
    std::thread worker([&] {
        units.setText(UnitId::标签3, "正在修改第1个文件名称。");
        // A 5000-character cell checks that reading back is not limited to a fixed buffer.
        units.appendRows(UnitId::超级列表框2, {{"1", std::string(5000, 'p')}});
        row = units.rowCount(UnitId::超级列表框2) - 1;
        // cells takes the list, the column, the first row and a row count; here one row.
        read = units.cells(UnitId::超级列表框2, 1, row, 1).at(0);
        units.flush();
        done = true;
    });
    EXPECT_TRUE(rr::test::pumpUntil([&] { return done; }));
    worker.join();
    EXPECT_EQ(row, 0);
    EXPECT_EQ(read.size(), 5000u) << "a cell comes back whole, however long";
    EXPECT_EQ(windowText(unit(UnitId::标签3)), "正在修改第1个文件名称。");
    // The list's own row count follows within a moment.
    EXPECT_TRUE(rr::test::pumpUntil(
        [this] { return ListView_GetItemCount(unit(UnitId::超级列表框2)) == 1; }));
}

// Five hundred label updates and row appends from a worker must not make it wait for the window to
// show each one.
TEST_F(MainWindowTest, AWorkersTextsAndRowsShowWithoutItWaiting) {
    rr::ui::Units& units = rr::ui::unitsOf(main_);
    constexpr int kRows = 500;
    bool done = false;
    int countSeen = -1;
    std::string textSeen;
    std::vector<std::string> lastCells;
    std::thread worker([&] {
        for (int i = 1; i <= kRows; ++i) {
            units.setText(UnitId::标签3, "正在修改第" + std::to_string(i) + "个文件名称。");
            units.appendRows(UnitId::超级列表框2, {{std::to_string(i), "p" + std::to_string(i)}});
        }
        // A later call on the same unit sees every update before it.
        countSeen = units.rowCount(UnitId::超级列表框2);
        textSeen = units.text(UnitId::标签3);
        // Five rows asked from row 498 give only the two that exist, rows 498 and 499, whose paths
        // are p499 and p500.
        lastCells = units.cells(UnitId::超级列表框2, 1, kRows - 2, 5);
        units.appendRows(UnitId::超级列表框2, {{std::to_string(kRows + 1), "last"}});
        units.setText(UnitId::标签3, "RAR文件名称修改完毕！");
        done = true;
    });
    EXPECT_TRUE(rr::test::pumpUntil([&] { return done; }));
    worker.join();
    EXPECT_EQ(countSeen, kRows);
    EXPECT_EQ(textSeen, "正在修改第500个文件名称。");
    EXPECT_EQ(lastCells, (std::vector<std::string>{"p499", "p500"})) << "cut where the list ends";
    // The last ones reach the screen on their own, with no call after them.
    HWND lower = unit(UnitId::超级列表框2);
    EXPECT_TRUE(rr::test::pumpUntil([&] {
        return windowText(unit(UnitId::标签3)) == "RAR文件名称修改完毕！" &&
               ListView_GetItemCount(lower) == kRows + 1;
    }));
    // Row r holds p(r + 1) because the worker numbered from 1; row 500 is the final "last" row
    // appended after the reads.
    for (int row : {0, kRows - 1, kRows}) {
        char cell[32] = {};
        ListView_GetItemText(lower, row, 1, cell, sizeof(cell));
        EXPECT_EQ(std::string(cell), row == kRows ? "last" : "p" + std::to_string(row + 1));
    }
}

// An empty folder gives a zero count and an empty upper list, and 按钮2 is enabled again once the
// run is over.
TEST_F(MainWindowTest, CollectionOfAnEmptyFolder) {
    rr::test::TempFolder folder;
    runCollection(folder.path());
    EXPECT_EQ(windowText(unit(UnitId::标签2)), "文件数量：0");
    EXPECT_TRUE(column(UnitId::超级列表框1, 1).empty());
    // The run's summary row alone.
    EXPECT_EQ(column(UnitId::超级列表框2, 1),
              (std::vector<std::string>{"完成：改名 0 个，删除重复 0 个，无匹配文件 0 个。"}));
    EXPECT_TRUE(IsWindowEnabled(unit(UnitId::按钮2)));
}

// Top-folder files must come before subfolder files but in any order among themselves, so the
// first two paths are compared as a set; numbering starts at 1.
TEST_F(MainWindowTest, CollectionListsFilesBeforeSubfolders) {
    rr::test::TempFolder folder;
    std::string a = folder.addFile("a.rar");
    std::string b = folder.addFile("b.txt");
    std::string c = folder.addFile("sub\\c.rar");
    runCollection(folder.path());
    EXPECT_EQ(windowText(unit(UnitId::标签2)), "文件数量：3");
    std::vector<std::string> paths = column(UnitId::超级列表框1, 1);
    ASSERT_EQ(paths.size(), 3u);
    EXPECT_EQ(std::set<std::string>(paths.begin(), paths.begin() + 2),
              (std::set<std::string>{a, b}));
    EXPECT_EQ(paths[2], c);
    EXPECT_EQ(column(UnitId::超级列表框1, 0), (std::vector<std::string>{"1", "2", "3"}));
    // The control's own item count is checked as well as what Units reports.
    EXPECT_EQ(ListView_GetItemCount(unit(UnitId::超级列表框1)), 3);
}

// Ten files show row 10 numbered "10", not zero-padded; the row appended by hand must be gone
// after the second run, so a run clears 超级列表框2 before writing its own rows.
TEST_F(MainWindowTest, CollectionNumbersWithoutPaddingAndASecondRunShowsOnlyItsRows) {
    rr::test::TempFolder ten;
    for (int i = 0; i < 10; ++i) {
        ten.addFile("f" + std::to_string(i) + ".dat");
    }
    runCollection(ten.path());
    std::vector<std::string> numbers = column(UnitId::超级列表框1, 0);
    ASSERT_EQ(numbers.size(), 10u);
    EXPECT_EQ(numbers[9], "10");
    rr::ui::unitsOf(main_).appendRows(UnitId::超级列表框2, {{"1", "left from before"}});

    rr::test::TempFolder one;
    std::string only = one.addFile("only.rar");
    runCollection(one.path());
    EXPECT_EQ(windowText(unit(UnitId::标签2)), "文件数量：1");
    EXPECT_EQ(column(UnitId::超级列表框1, 1), (std::vector<std::string>{only}));
    std::vector<std::string> lower = column(UnitId::超级列表框2, 1);
    EXPECT_EQ(std::count(lower.begin(), lower.end(), "left from before"), 0);
    ASSERT_FALSE(lower.empty());
    // The run's own rows end with its summary: the counts, and the reasons when one was kept.
    const std::string& counts = lower.size() >= 2 && lower.back().rfind("完成：", 0) != 0
                                    ? lower[lower.size() - 2]
                                    : lower.back();
    EXPECT_EQ(counts.rfind("完成：", 0), 0u) << counts;
}

// A folder that does not exist and an empty path box both end with zero files; the empty box adds
// a row explaining it before the summary.
TEST_F(MainWindowTest, CollectionOfAMissingFolderOrAnEmptyBox) {
    runCollection("C:\\no\\such\\folder");
    EXPECT_EQ(windowText(unit(UnitId::标签2)), "文件数量：0");
    EXPECT_TRUE(column(UnitId::超级列表框1, 1).empty());
    runCollection("");
    EXPECT_EQ(windowText(unit(UnitId::标签2)), "文件数量：0");
    EXPECT_TRUE(column(UnitId::超级列表框1, 1).empty());
    std::vector<std::string> lower = column(UnitId::超级列表框2, 1);
    ASSERT_EQ(lower.size(), 2u) << "the empty box is explained, then the summary";
    EXPECT_NE(lower[0].find("未选择目录"), std::string::npos);
}

TEST_F(MainWindowTest, ClosingDuringARunWaitsForItsEnd) {
    // A handler that only records the finish callback and stop flag keeps the run under way until
    // the test calls finish.
    rr::ui::MainWindowHandlers handlers;
    std::function<void()> finish;
    handlers.onRenamePressed = [&](rr::ui::Units&, rr::ui::RunRequest request) {
        finish = request.finished;
        EXPECT_FALSE(request.stopRequested->load());
        stop_ = request.stopRequested;
    };
    HWND window = rr::ui::createMainWindow(GetModuleHandleA(nullptr), std::move(handlers));
    WindowCloser closer{window};
    SendMessageA(unitWindow(window, UnitId::按钮2), BM_CLICK, 0, 0);
    ASSERT_TRUE(rr::ui::runInProgress(window));
    SendMessageA(unitWindow(window, UnitId::按钮2), BM_CLICK, 0, 0); // ignored
    // WM_CLOSE during a run hides the window and sets the stop flag but keeps the window alive
    // until finish is called.
    SendMessageA(window, WM_CLOSE, 0, 0);
    EXPECT_TRUE(IsWindow(window));
    EXPECT_FALSE(IsWindowVisible(window));
    EXPECT_TRUE(stop_->load());
    finish();
    // Destruction after finish may come through queued messages, so the test pumps until the
    // window is gone.
    EXPECT_TRUE(rr::test::pumpUntil([&] { return !IsWindow(window); }));
}

// A handler that throws stays inside the window: the window lives on, a press whose handler
// threw leaves no run under way, and a window whose destruction handler throws still goes.
TEST_F(MainWindowTest, AThrowingHandlerStaysInsideTheWindow) {
    rr::ui::MainWindowHandlers handlers;
    int presses = 0;
    handlers.onRenamePressed = [&](rr::ui::Units&, rr::ui::RunRequest) {
        ++presses;
        throw std::runtime_error("handler failed");
    };
    // bad_alloc from onDestroying must not keep WM_CLOSE from destroying the window, which is
    // checked right after the send.
    handlers.onDestroying = [](rr::ui::Units&) { throw std::bad_alloc(); };
    HWND window = rr::ui::createMainWindow(GetModuleHandleA(nullptr), std::move(handlers));
    WindowCloser closer{window};
    for (int press = 1; press <= 2; ++press) {
        SendMessageA(unitWindow(window, UnitId::按钮2), BM_CLICK, 0, 0);
        EXPECT_EQ(presses, press);
        // Had the throw left a run marked under way, the second press would be ignored and presses
        // would stay at 1.
        EXPECT_FALSE(rr::ui::runInProgress(window));
        EXPECT_TRUE(IsWindow(window));
    }
    SendMessageA(window, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(window));
}

namespace {

// Answers the folder dialog from another thread: selects `typed` in its tree (when not empty)
// and presses OK, or presses Cancel when `ok` is false.
HWND findFolderDialog(DWORD uiThread) {
    HWND dialog = nullptr;
    // Stops at the first visible window of the dialog class #32770 among the UI thread's top-level
    // windows, writing it through the LPARAM; null means none is showing yet.
    EnumThreadWindows(
        uiThread,
        [](HWND w, LPARAM out) CALLBACK -> BOOL {
            if (className(w) == "#32770" && IsWindowVisible(w)) {
                *reinterpret_cast<HWND*>(out) = w;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&dialog));
    return dialog;
}

// The text of the folder tree's selected item, read on the dialog's own thread.
std::string selectedTreeText(HWND dialog) {
    HWND tree = FindWindowExA(dialog, nullptr, WC_TREEVIEWA, nullptr);
    // No tree or no selection gives an empty string, which never contains the non-empty
    // expectedItem the caller looks for.
    if (tree == nullptr) {
        return {};
    }
    auto item = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CARET, 0));
    if (item == nullptr) {
        return {};
    }
    char text[MAX_PATH] = {};
    TVITEMA tv{};
    tv.mask = TVIF_TEXT;
    tv.hItem = item;
    tv.pszText = text;
    tv.cchTextMax = sizeof text;
    SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&tv));
    return text;
}

// Answers the folder dialog from another thread. The dialog fills its tree after it shows and
// may move the selection back to the top while it does, so a selection is sent again until
// the tree shows `expectedItem` selected; only then is OK pressed.
void answerFolderDialog(DWORD uiThread, std::string typed, std::string expectedItem, bool ok) {
    HWND dialog = nullptr;
    // Waits up to 500 tries of 20 ms, about ten seconds, for the dialog; if it never shows, the
    // thread returns without pressing anything.
    for (int tries = 0; tries < 500 && dialog == nullptr; ++tries) {
        dialog = findFolderDialog(uiThread);
        if (dialog == nullptr) {
            Sleep(20);
        }
    }
    if (dialog == nullptr) {
        return;
    }
    for (int tries = 0; !typed.empty() && tries < 100; ++tries) {
        // With TRUE the LPARAM is a path string; each try waits 50 ms before reading the
        // selection, up to 100 tries.
        SendMessageA(dialog, BFFM_SETSELECTIONA, TRUE, reinterpret_cast<LPARAM>(typed.c_str()));
        Sleep(50);
        if (selectedTreeText(dialog).find(expectedItem) != std::string::npos) {
            break;
        }
    }
    // Posting keeps this thread from blocking on the dialog's thread; the command closes the
    // dialog as its buttons would.
    PostMessageA(dialog, WM_COMMAND, ok ? IDOK : IDCANCEL, 0);
}

} // namespace

TEST_F(MainWindowTest, FolderDialogCancelEmptiesTheDirectoryBox) {
    rr::ui::unitsOf(main_).setText(UnitId::编辑框_路径, "D:\\before");
    // BM_CLICK runs the modal dialog inside the send, so the answering thread must already be
    // running.
    std::thread answer(answerFolderDialog, GetCurrentThreadId(), "", "", false);
    SendMessageA(unit(UnitId::按钮1), BM_CLICK, 0, 0); // returns when the dialog has closed
    answer.join();
    EXPECT_EQ(windowText(unit(UnitId::编辑框_路径)), "");
}

TEST_F(MainWindowTest, FolderDialogGivesTheChosenPath) {
    rr::test::TempFolder folder;
    // Text after the last backslash is the folder's own name as its tree item shows it.
    const std::string folderName = folder.path().substr(folder.path().rfind('\\') + 1);
    struct {
        std::string typed, treeItem, expected;
    } cases[] = {{"C:\\", "C:", "C:\\"}, {folder.path(), folderName, folder.path()}};
    for (const auto& c : cases) {
        std::thread answer(answerFolderDialog, GetCurrentThreadId(), c.typed, c.treeItem, true);
        SendMessageA(unit(UnitId::按钮1), BM_CLICK, 0, 0);
        answer.join();
        EXPECT_EQ(windowText(unit(UnitId::编辑框_路径)), c.expected) << c.typed;
    }
}

// A file reachable only through a path longer than MAX_PATH is passed over and the run still ends,
// so only the shallow file is listed.
TEST_F(MainWindowTest, CollectionPassesOverPathsLongerThanMaxPath) {
    rr::test::TempFolder folder;
    std::string file = folder.addFile("sub\\a.rar");
    // A folder chain longer than MAX_PATH, with a file at its end.
    std::wstring deep = L"\\\\?\\" + std::wstring(folder.path().begin(), folder.path().end());
    // Thirty levels of at least 14 characters each add over 400 characters, beyond the 260 of
    // MAX_PATH.
    for (int i = 0; i < 30; ++i) {
        deep += L"\\level_of_ten" + std::to_wstring(i);
        CreateDirectoryW(deep.c_str(), nullptr);
    }
    HANDLE farFile = CreateFileW((deep + L"\\far.rar").c_str(), GENERIC_WRITE, 0, nullptr,
                                 CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(farFile, INVALID_HANDLE_VALUE);
    CloseHandle(farFile);

    runCollection(folder.path());
    std::vector<std::string> paths = column(UnitId::超级列表框1, 1);
    EXPECT_EQ(paths, (std::vector<std::string>{file}));
}

TEST_F(MainWindowTest, AFailureOnTheWindowThreadIsThrownOnTheCallersSide) {
    // Memory running out while the window's thread fills a list must come back to the worker
    // that asked, never unwind through the window's message dispatch.
    bool caught = false;
    bool done = false;
    std::thread worker([&] {
        try {
            // The lambda runs on the window's thread while the test thread pumps; its exception
            // must be rethrown here, in the worker.
            rr::ui::callOnWindowThread(main_, [] { throw std::bad_alloc(); });
        } catch (const std::bad_alloc&) {
            caught = true;
        }
        done = true;
    });
    EXPECT_TRUE(rr::test::pumpUntil([&] { return done; }));
    worker.join();
    EXPECT_TRUE(caught);
    EXPECT_TRUE(IsWindow(main_));
    // The window still carries out the next call.
    bool carried = false;
    // The call mechanism must still work after a failure.
    std::thread again([&] { rr::ui::callOnWindowThread(main_, [&] { carried = true; }); });
    EXPECT_TRUE(rr::test::pumpUntil([&] { return carried; }));
    again.join();
}
