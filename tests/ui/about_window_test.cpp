/*
 * Drives a real about window. Before each test a fixture opens it with openAboutWindow and pumps
 * its messages. After each test the fixture destroys it and checks that aboutWindow() then reports
 * none. The tests cover outer size and centring, the places of the units, styles and focus, the
 * usage text byte for byte, wrapping, colours, the keys handleAboutWindowKeys takes, and that a
 * second opening gives back the one window. Helper functions count this process's windows of the
 * about class and measure word-wrapped text in the label's font.
 */
#include "support/window_test_support.h"
#include "ui/about_window.h"
#include "ui/look.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The usage steps as the user must read them, then two empty lines.
const char* const kUsageLines[] = {
    "软件使用步骤：",
    "1、浏览选择存放压缩文件的目录；",
    "2、填写后缀名（程序会查找压缩包内是否有该后缀名的文件，如果有会以该文件名作为压缩包修改后文件"
    "名）；",
    "3、点击 文件更名，开始执行；",
    "",
    "软件会自动记录路径和后缀名，减少后期重复输入的麻烦；",
    "",
    "",
};

using rr::test::rectInClient;
using rr::test::windowText;

// Each edge is compared on its own, so a failure names the edge that differs.
void expectRect(const RECT& actual, const RECT& expected) {
    EXPECT_EQ(actual.left, expected.left);
    EXPECT_EQ(actual.top, expected.top);
    EXPECT_EQ(actual.right, expected.right);
    EXPECT_EQ(actual.bottom, expected.bottom);
}

// About windows of this process: a program another test ended may not have gone yet.
int countAboutWindows() {
    int count = 0;
    // The lambda captures nothing, so it can serve as the callback, and the counter travels
    // through LPARAM.
    EnumWindows(
        [](HWND window, LPARAM counter) CALLBACK -> BOOL {
            char name[64] = {};
            GetClassNameA(window, name, sizeof(name));
            DWORD process = 0;
            GetWindowThreadProcessId(window, &process);
            if (std::string(name) == "RarRenameAboutWindow" && process == GetCurrentProcessId()) {
                ++*reinterpret_cast<int*>(counter);
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&count));
    return count;
}

// Height of `text` drawn word-wrapped `width` pixels wide in the label's font.
int wrappedHeight(HWND label, const std::string& text, int width) {
    // The label's own font is selected so the measurement matches what the label draws, and the
    // old font is put back before the DC is released.
    HDC dc = GetDC(label);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(label, WM_GETFONT, 0, 0)));
    // With DT_CALCRECT the width stays fixed and the bottom grows to hold the wrapped lines, so
    // bottom minus top is the height.
    RECT r{0, 0, width, 0};
    DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &r,
              DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_LEFT);
    SelectObject(dc, old);
    ReleaseDC(label, dc);
    return r.bottom - r.top;
}

class AboutWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        about_ = rr::ui::openAboutWindow(GetModuleHandleA(nullptr));
        ASSERT_NE(about_, nullptr);
        // Pumping lets creation, activation and focus messages finish before any check runs.
        rr::test::pumpPending();
    }
    // A test may already have closed the window, hence the IsWindow check. The pump afterwards
    // lets destruction complete, so aboutWindow() reporting nullptr shows that the window forgets
    // its handle once it is gone.
    void TearDown() override {
        if (IsWindow(about_)) {
            DestroyWindow(about_);
        }
        rr::test::pumpPending();
        EXPECT_EQ(rr::ui::aboutWindow(), nullptr);
    }
    HWND ok() const { return GetDlgItem(about_, rr::ui::kAboutOkId); }
    HWND label() const { return GetDlgItem(about_, rr::ui::kAboutLabelId); }

    HWND about_ = nullptr;
};

} // namespace

TEST_F(AboutWindowTest, OpensCentredWithItsUnitsInPlace) {
    EXPECT_EQ(windowText(about_), "\xB9\xD8\xD3\xDA"); // "关于"
    RECT outer;
    GetWindowRect(about_, &outer);
    // The outer frame is 372 by 384 and centred: on a 1024 by 768 screen the left edge is (1024 -
    // 372) / 2 = 326 and the top is (768 - 384) / 2 = 192.
    int left = (GetSystemMetrics(SM_CXSCREEN) - 372) / 2;
    int top = (GetSystemMetrics(SM_CYSCREEN) - 384) / 2;
    expectRect(outer, RECT{left, top, left + 372, top + 384});
    // In client coordinates OK is 88 by 20 and the label is 352 by 312.
    expectRect(rectInClient(about_, ok()), RECT{139, 328, 227, 348});
    expectRect(rectInClient(about_, label()), RECT{8, 8, 360, 320});
    EXPECT_EQ(windowText(ok()), "确定");

    LONG style = GetWindowLongA(about_, GWL_STYLE);
    EXPECT_TRUE(style & WS_MINIMIZEBOX);
    EXPECT_TRUE(style & WS_SYSMENU);
    EXPECT_FALSE(style & WS_MAXIMIZEBOX);
    EXPECT_FALSE(style & WS_THICKFRAME);
    EXPECT_FALSE(GetWindowLongA(about_, GWL_EXSTYLE) & WS_EX_TOPMOST);
    EXPECT_EQ(GetWindow(about_, GW_OWNER), nullptr);
    // OK lies on top, and the label takes no focus.
    EXPECT_EQ(GetWindow(about_, GW_CHILD), ok());
    EXPECT_EQ(GetFocus(), ok());
    EXPECT_FALSE(GetWindowLongA(label(), GWL_STYLE) & WS_TABSTOP);
    // OK is a plain push button, not the default one.
    EXPECT_FALSE(GetWindowLongA(ok(), GWL_STYLE) & BS_DEFPUSHBUTTON);
}

TEST_F(AboutWindowTest, LabelHoldsTheUsageTextByteForByte) {
    // Each line is joined with CRLF, so the two empty entries at the end leave a blank line, and
    // the label's text must carry more after this prefix.
    std::string expected;
    for (const char* line : kUsageLines) {
        expected += std::string(line) + "\r\n";
    }
    std::string text = windowText(label());
    ASSERT_GT(text.size(), expected.size());
    EXPECT_EQ(text.substr(0, expected.size()), expected);
    // The closing paragraph: what the tool is, that it is free, where a deleted archive goes.
    std::string closing = text.substr(expected.size());
    EXPECT_NE(closing.find("批量改名"), std::string::npos);
    EXPECT_NE(closing.find("免费"), std::string::npos);
    EXPECT_NE(closing.find("回收站"), std::string::npos);
    EXPECT_EQ(closing.find("\r\n"), std::string::npos);

    LONG style = GetWindowLongA(label(), GWL_STYLE);
    EXPECT_EQ(style & SS_TYPEMASK, SS_LEFT); // word-wrapped, left-aligned
    EXPECT_TRUE(style & SS_NOPREFIX);        // "&" is drawn as it is
    EXPECT_TRUE(GetWindowLongA(label(), GWL_EXSTYLE) & WS_EX_STATICEDGE);
}

TEST_F(AboutWindowTest, LongLinesWrapAndTheWholeTextFitsTheLabel) {
    RECT client;
    GetClientRect(label(), &client);
    // One line's height is taken from a single character at the label's client width.
    int oneLine = wrappedHeight(label(), "软", client.right);
    // The second step is wider than the label and takes further lines...
    EXPECT_GE(wrappedHeight(label(), kUsageLines[2], client.right), 2 * oneLine);
    // ...and with every line wrapped, all of the text still lies above the label's bottom.
    EXPECT_LE(wrappedHeight(label(), rr::ui::kUsageText, client.right), client.bottom);
}

TEST_F(AboutWindowTest, YellowTextOnWindowBlue) {
    // The window is painted first so the pixels read back are drawn ones.
    UpdateWindow(about_);
    rr::test::pumpPending();
    HDC dc = GetDC(about_);
    // Point (3,3) lies outside the label, which starts at (8,8).
    EXPECT_EQ(GetPixel(dc, 3, 3), rr::ui::kWindowBlue);
    // Below the text, inside the label's edge.
    EXPECT_EQ(GetPixel(dc, 300, 312), rr::ui::kWindowBlue);
    int yellow = 0;
    // Scans a band at the top of the label where the first line is drawn. More than 10 pixels in
    // the text colour are enough, which leaves room for smoothed edges.
    for (int x = 10; x < 200; ++x) {
        for (int y = 9; y < 30; ++y) {
            yellow += GetPixel(dc, x, y) == rr::ui::kLabelText ? 1 : 0;
        }
    }
    ReleaseDC(about_, dc);
    EXPECT_GT(yellow, 10);
}

TEST_F(AboutWindowTest, EscOkAndCloseEachCloseIt) {
    // The message goes to the OK button, a child. Esc and BM_CLICK close the window at once, while
    // SC_CLOSE needs a pump. Reopening updates about_ so TearDown sees the latest window.
    MSG esc{ok(), WM_KEYDOWN, VK_ESCAPE, 0, 0, {}};
    EXPECT_TRUE(rr::ui::handleAboutWindowKeys(esc));
    EXPECT_FALSE(IsWindow(about_));

    about_ = rr::ui::openAboutWindow(GetModuleHandleA(nullptr));
    SendMessageA(ok(), BM_CLICK, 0, 0);
    EXPECT_FALSE(IsWindow(about_));

    about_ = rr::ui::openAboutWindow(GetModuleHandleA(nullptr));
    SendMessageA(about_, WM_SYSCOMMAND, SC_CLOSE, 0);
    rr::test::pumpPending();
    EXPECT_FALSE(IsWindow(about_));
}

TEST_F(AboutWindowTest, TabAndEnterLeaveTheFocusOnOk) {
    // OK is the window's only focusable unit. Tab and Enter are both consumed, the window stays
    // open and the focus stays on OK.
    for (WPARAM key : {WPARAM{VK_TAB}, WPARAM{VK_RETURN}}) {
        MSG message{ok(), WM_KEYDOWN, key, 0, 0, {}};
        EXPECT_TRUE(rr::ui::handleAboutWindowKeys(message));
        EXPECT_TRUE(IsWindow(about_));
        EXPECT_EQ(GetFocus(), ok());
    }
    // Keys of other windows are none of its business.
    MSG elsewhere{GetDesktopWindow(), WM_KEYDOWN, VK_ESCAPE, 0, 0, {}};
    EXPECT_FALSE(rr::ui::handleAboutWindowKeys(elsewhere));
    EXPECT_TRUE(IsWindow(about_));
}

TEST_F(AboutWindowTest, SecondOpeningBringsTheOneWindowBackRestored) {
    // The window is minimized first so the second opening has to restore it and bring it to the
    // foreground.
    ShowWindow(about_, SW_MINIMIZE);
    rr::test::pumpPending();
    ASSERT_TRUE(IsIconic(about_));
    EXPECT_EQ(rr::ui::openAboutWindow(GetModuleHandleA(nullptr)), about_);
    rr::test::pumpPending();
    EXPECT_FALSE(IsIconic(about_));
    EXPECT_EQ(GetForegroundWindow(), about_);
    EXPECT_EQ(countAboutWindows(), 1);
}
