// Both windows at the display scale of the Wine prefix this runs in (RR_EXPECTED_DPI, set by
// tests/ui/display_scale.sh), the program's own manifest linked in: every place, size, column
// width and the frame are the layout's pixels at 96 DPI scaled as MulDiv scales them, the units
// use the default GUI font, and no text is cut. A move to a monitor of another scale
// (WM_DPICHANGED) lays everything out for that scale.

#include "support/window_test_support.h"
#include "ui/about_window.h"
#include "ui/main_window.h"
#include "ui/main_window_layout.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

using rr::ui::UnitId;

namespace {

constexpr UINT kScales[] = {96, 120, 144, 192};

int scaled(int length, UINT dpi) {
    return MulDiv(length, static_cast<int>(dpi), 96);
}

UINT expectedDpi() {
    const char* text = std::getenv("RR_EXPECTED_DPI");
    return text == nullptr ? 0 : static_cast<UINT>(std::atoi(text));
}

UINT screenDpi() {
    HDC screen = GetDC(nullptr);
    int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return static_cast<UINT>(dpi);
}

// A setting of the program's manifest as Windows reads it (the activation context's), or empty
// text.
std::wstring manifestSetting(const wchar_t* space, const wchar_t* name) {
    wchar_t value[128] = {};
    SIZE_T written = 0;
    if (!QueryActCtxSettingsW(0, nullptr, space, name, value, std::size(value), &written)) {
        return {};
    }
    return value;
}

// What the process is to Windows: 0 unaware, 1 at the system's DPI, 2 per monitor; -1 where
// Windows cannot tell (before Windows 10).
int processAwareness() {
    using GetContext = void*(WINAPI*)();
    using AwarenessOf = int(WINAPI*)(void*);
    HMODULE user32 = GetModuleHandleA("user32.dll");
    auto getContext = reinterpret_cast<GetContext>(
        reinterpret_cast<void*>(GetProcAddress(user32, "GetThreadDpiAwarenessContext")));
    auto awarenessOf = reinterpret_cast<AwarenessOf>(
        reinterpret_cast<void*>(GetProcAddress(user32, "GetAwarenessFromDpiAwarenessContext")));
    if (getContext == nullptr || awarenessOf == nullptr) {
        return -1;
    }
    return awarenessOf(getContext());
}

LOGFONTA fontOf(HFONT font) {
    LOGFONTA logical{};
    GetObjectA(font, sizeof(logical), &logical);
    return logical;
}

HFONT unitFont(HWND unit) {
    return reinterpret_cast<HFONT>(SendMessageA(unit, WM_GETFONT, 0, 0));
}

HFONT stockFont() {
    return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

// The unit's font is the default GUI font at `dpi`: the stock object itself at the system's
// DPI, else the same face with its height scaled from the system's DPI.
void expectGuiFontAt(HWND unit, UINT dpi, const char* what) {
    HFONT font = unitFont(unit);
    if (dpi == screenDpi()) {
        EXPECT_EQ(font, stockFont()) << what;
        return;
    }
    LOGFONTA stock = fontOf(stockFont());
    LOGFONTA own = fontOf(font);
    EXPECT_STREQ(own.lfFaceName, stock.lfFaceName) << what;
    EXPECT_EQ(own.lfHeight,
              MulDiv(stock.lfHeight, static_cast<int>(dpi), static_cast<int>(screenDpi())))
        << what;
    EXPECT_EQ(own.lfCharSet, stock.lfCharSet) << what;
}

using rr::test::rectInClient;
using rr::test::windowText;

void expectPlace(HWND window, HWND unit, int left, int top, int width, int height, UINT dpi,
                 const std::string& what) {
    RECT r = rectInClient(window, unit);
    EXPECT_EQ(r.left, scaled(left, dpi)) << what << " at " << dpi;
    EXPECT_EQ(r.top, scaled(top, dpi)) << what << " at " << dpi;
    EXPECT_EQ(r.right - r.left, scaled(width, dpi)) << what << " at " << dpi;
    EXPECT_EQ(r.bottom - r.top, scaled(height, dpi)) << what << " at " << dpi;
}

void expectOuterSize(HWND window, int width, int height, UINT dpi) {
    RECT r;
    GetWindowRect(window, &r);
    EXPECT_EQ(r.right - r.left, scaled(width, dpi)) << "at " << dpi;
    EXPECT_EQ(r.bottom - r.top, scaled(height, dpi)) << "at " << dpi;
}

void expectCentred(HWND window) {
    RECT r;
    GetWindowRect(window, &r);
    EXPECT_EQ(r.left, (GetSystemMetrics(SM_CXSCREEN) - (r.right - r.left)) / 2);
    EXPECT_EQ(r.top, (GetSystemMetrics(SM_CYSCREEN) - (r.bottom - r.top)) / 2);
}

// Width and height of `text` on one line, or its height wrapped at `wrapWidth`, in the font of
// `unit`.
SIZE textSize(HWND unit, const std::string& text, int wrapWidth = 0) {
    HDC dc = GetDC(unit);
    HGDIOBJ old = SelectObject(dc, unitFont(unit));
    RECT r{0, 0, wrapWidth, 0};
    UINT format = DT_CALCRECT | DT_NOPREFIX | DT_LEFT | (wrapWidth > 0 ? DT_WORDBREAK : 0);
    DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &r, format);
    SelectObject(dc, old);
    ReleaseDC(unit, dc);
    return SIZE{r.right - r.left, r.bottom - r.top};
}

SIZE clientSize(HWND unit) {
    RECT r;
    GetClientRect(unit, &r);
    return SIZE{r.right, r.bottom};
}

// A button's caption inside its edges and focus rectangle: 3 pixels a side at 96 DPI.
void expectButtonTextFits(HWND button, UINT dpi) {
    SIZE needed = textSize(button, windowText(button));
    SIZE room = clientSize(button);
    int margin = 2 * scaled(3, dpi);
    EXPECT_LE(needed.cx + margin, room.cx) << windowText(button) << " at " << dpi;
    EXPECT_LE(needed.cy, room.cy) << windowText(button) << " at " << dpi;
}

void expectLabelTextFits(HWND label, UINT dpi) {
    SIZE needed = textSize(label, windowText(label));
    SIZE room = clientSize(label);
    EXPECT_LE(needed.cx, room.cx) << windowText(label) << " at " << dpi;
    EXPECT_LE(needed.cy, room.cy) << windowText(label) << " at " << dpi;
}

// A header item's text between the header's margins: 6 pixels a side at 96 DPI.
void expectColumnTitlesFit(HWND list, UINT dpi) {
    HWND header = ListView_GetHeader(list);
    for (int column = 0; column < Header_GetItemCount(header); ++column) {
        char title[64] = {};
        HDITEMA item{};
        item.mask = HDI_TEXT | HDI_WIDTH;
        item.pszText = title;
        item.cchTextMax = sizeof(title);
        ASSERT_TRUE(SendMessageA(header, HDM_GETITEMA, static_cast<WPARAM>(column),
                                 reinterpret_cast<LPARAM>(&item)));
        SIZE needed = textSize(header, title);
        EXPECT_LE(needed.cx + 2 * scaled(6, dpi), item.cxy) << title << " at " << dpi;
        EXPECT_LE(needed.cy, clientSize(header).cy) << title << " at " << dpi;
    }
}

class DisplayScaleTest : public ::testing::Test {
protected:
    void SetUp() override {
        dpi_ = expectedDpi();
        if (dpi_ == 0) {
            GTEST_SKIP() << "RR_EXPECTED_DPI is not set: tests/ui/display_scale.sh runs this "
                            "in a Wine prefix set to a display scale";
        }
        instance_ = GetModuleHandleA(nullptr);
        main_ = rr::ui::createMainWindow(instance_, {});
        ASSERT_NE(main_, nullptr);
        about_ = rr::ui::openAboutWindow(instance_);
        ASSERT_NE(about_, nullptr);
        rr::test::pumpPending();
    }
    void TearDown() override {
        for (HWND window : {about_, main_}) {
            if (window != nullptr && IsWindow(window)) {
                DestroyWindow(window);
            }
        }
        rr::test::pumpPending();
    }

    HWND unit(UnitId id) const { return GetDlgItem(main_, rr::ui::controlId(id)); }
    HWND ok() const { return GetDlgItem(about_, rr::ui::kAboutOkId); }
    HWND label() const { return GetDlgItem(about_, rr::ui::kAboutLabelId); }

    void expectMainWindowAt(UINT dpi) {
        expectOuterSize(main_, rr::ui::kMainWindowWidth, rr::ui::kMainWindowHeight, dpi);
        for (const rr::ui::UnitLayout& layout : rr::ui::kMainUnits) {
            HWND u = unit(layout.id);
            expectPlace(main_, u, layout.left, layout.top, layout.width, layout.height, dpi,
                        layout.text);
            expectGuiFontAt(u, dpi, layout.text);
        }
        struct {
            UnitId list;
            int pathWidth;
        } lists[] = {{UnitId::超级列表框1, 480}, {UnitId::超级列表框2, 800}};
        for (const auto& l : lists) {
            EXPECT_EQ(ListView_GetColumnWidth(unit(l.list), 0), scaled(40, dpi)) << dpi;
            EXPECT_EQ(ListView_GetColumnWidth(unit(l.list), 1), scaled(l.pathWidth, dpi)) << dpi;
        }
    }

    void expectMainTextsFit(UINT dpi) {
        for (UnitId button : {UnitId::按钮1, UnitId::按钮2, UnitId::按钮3}) {
            expectButtonTextFits(unit(button), dpi);
        }
        for (UnitId label : {UnitId::标签1, UnitId::标签4}) {
            expectLabelTextFits(unit(label), dpi);
        }
        expectColumnTitlesFit(unit(UnitId::超级列表框1), dpi);
        expectColumnTitlesFit(unit(UnitId::超级列表框2), dpi);
    }

    void expectAboutWindowAt(UINT dpi) {
        expectOuterSize(about_, rr::ui::kAboutWindowWidth, rr::ui::kAboutWindowHeight, dpi);
        const RECT& okPlace = rr::ui::kAboutOkRect;
        const RECT& labelPlace = rr::ui::kAboutLabelRect;
        expectPlace(about_, ok(), okPlace.left, okPlace.top, okPlace.right - okPlace.left,
                    okPlace.bottom - okPlace.top, dpi, "确定");
        expectPlace(about_, label(), labelPlace.left, labelPlace.top,
                    labelPlace.right - labelPlace.left, labelPlace.bottom - labelPlace.top, dpi,
                    "标签1");
        expectGuiFontAt(ok(), dpi, "确定");
        expectGuiFontAt(label(), dpi, "标签1");
    }

    void expectAboutTextsFit(UINT dpi) {
        expectButtonTextFits(ok(), dpi);
        // Every line wrapped at the label's width, the whole text still above its bottom edge.
        SIZE room = clientSize(label());
        EXPECT_LE(textSize(label(), rr::ui::kUsageText, room.cx).cy, room.cy) << "at " << dpi;
    }

    // Tells `window` what Windows tells it when it is moved to a monitor at `dpi`, suggesting
    // its outer size scaled from 96 DPI at its present top-left corner; gives that rectangle.
    static RECT moveToScale(HWND window, int width, int height, UINT dpi) {
        RECT outer;
        GetWindowRect(window, &outer);
        RECT suggested{outer.left, outer.top, outer.left + scaled(width, dpi),
                       outer.top + scaled(height, dpi)};
        SendMessageA(window, WM_DPICHANGED, MAKEWPARAM(dpi, dpi),
                     reinterpret_cast<LPARAM>(&suggested));
        rr::test::pumpPending();
        return suggested;
    }

    static void expectIconsFor(HWND window, UINT dpi) {
        struct {
            WPARAM kind;
            int size; // at the system's DPI
        } icons[] = {{ICON_SMALL, GetSystemMetrics(SM_CXSMICON)},
                     {ICON_BIG, GetSystemMetrics(SM_CXICON)}};
        for (const auto& icon : icons) {
            auto handle = reinterpret_cast<HICON>(SendMessageA(window, WM_GETICON, icon.kind, 0));
            ASSERT_NE(handle, nullptr);
            ICONINFO info{};
            ASSERT_TRUE(GetIconInfo(handle, &info));
            BITMAP bitmap{};
            GetObjectA(info.hbmColor != nullptr ? info.hbmColor : info.hbmMask, sizeof(bitmap),
                       &bitmap);
            DeleteObject(info.hbmColor);
            DeleteObject(info.hbmMask);
            int expected = MulDiv(icon.size, static_cast<int>(dpi), static_cast<int>(screenDpi()));
            EXPECT_EQ(bitmap.bmWidth, expected) << "icon kind " << icon.kind << " at " << dpi;
        }
    }

    UINT dpi_ = 0;
    HINSTANCE instance_ = nullptr;
    HWND main_ = nullptr;
    HWND about_ = nullptr;
};

} // namespace

TEST_F(DisplayScaleTest, TheManifestMakesTheProgramAware) {
    EXPECT_EQ(screenDpi(), dpi_) << "the prefix's LogPixels did not take";
    // Per monitor (version 2) where Windows knows it, else the system's DPI; Windows 7 and 8
    // read only dpiAware.
    EXPECT_EQ(
        manifestSetting(L"http://schemas.microsoft.com/SMI/2016/WindowsSettings", L"dpiAwareness"),
        L"PerMonitorV2, System");
    EXPECT_EQ(
        manifestSetting(L"http://schemas.microsoft.com/SMI/2005/WindowsSettings", L"dpiAware"),
        L"true");
    // Wine counts every program aware, whatever its manifest says; Windows tells them apart.
    int awareness = processAwareness();
    if (awareness >= 0) {
        EXPECT_EQ(awareness, 2) << "aware per monitor";
    } else {
        EXPECT_TRUE(IsProcessDPIAware());
    }
}

TEST_F(DisplayScaleTest, MainWindowIsTheLayoutScaled) {
    expectMainWindowAt(dpi_);
    expectCentred(main_);
    expectMainTextsFit(dpi_);
    expectIconsFor(main_, dpi_);
}

TEST_F(DisplayScaleTest, AboutWindowIsTheLayoutScaledAndItsTextFits) {
    expectAboutWindowAt(dpi_);
    expectCentred(about_);
    expectAboutTextsFit(dpi_);
    expectIconsFor(about_, dpi_);
}

TEST_F(DisplayScaleTest, AMoveToAnotherScaleLaysBothWindowsOutAnew) {
    std::vector<UINT> scales;
    for (UINT dpi : kScales) {
        // A monitor at a larger scale is a larger one: Windows keeps a window within the
        // screen, so a scale whose frame this screen cannot hold is not tried here.
        if (scaled(rr::ui::kMainWindowWidth, dpi) <= GetSystemMetrics(SM_CXSCREEN) &&
            scaled(rr::ui::kMainWindowHeight, dpi) <= GetSystemMetrics(SM_CYSCREEN)) {
            scales.push_back(dpi);
        }
    }
    scales.push_back(dpi_); // and back
    for (UINT dpi : scales) {
        RECT suggested =
            moveToScale(main_, rr::ui::kMainWindowWidth, rr::ui::kMainWindowHeight, dpi);
        RECT outer;
        GetWindowRect(main_, &outer);
        EXPECT_TRUE(EqualRect(&outer, &suggested)) << "the suggested place at " << dpi;
        expectMainWindowAt(dpi);
        expectMainTextsFit(dpi);
        expectIconsFor(main_, dpi);

        suggested = moveToScale(about_, rr::ui::kAboutWindowWidth, rr::ui::kAboutWindowHeight, dpi);
        GetWindowRect(about_, &outer);
        EXPECT_TRUE(EqualRect(&outer, &suggested)) << "the suggested place at " << dpi;
        expectAboutWindowAt(dpi);
        expectAboutTextsFit(dpi);
        expectIconsFor(about_, dpi);
    }
}
