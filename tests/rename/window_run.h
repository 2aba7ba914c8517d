#pragma once
// A rename run through the real main window: the window created with the run job behind its
// rename button, a temporary folder to fill with archives, a press of the button that waits
// for the run's end, and the lists' cells to check.

#include "app/rename_job.h"
#include "app/rename_window.h"
#include "support/window_test_support.h"
#include "tests/support/rar_writer.h"
#include "ui/main_window.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

namespace rr::test {

class WindowRun : public testing::Test {
protected:
    using Names = std::vector<std::string>;

    // `ansiCodePage`: the system's as the run sees it.
    explicit WindowRun(unsigned ansiCodePage = GetACP()) : job_(ansiCodePage) {}

    void SetUp() override {
        main_ = app::createRenameWindow(GetModuleHandleA(nullptr), job_);
        ASSERT_NE(main_, nullptr);
        pumpPending();
    }
    void TearDown() override {
        if (IsWindow(main_)) {
            DestroyWindow(main_);
        }
        pumpPending();
    }

    std::string at(const std::string& relative) { return folder_.path() + "\\" + relative; }
    // Writes `a` under `relative` in the folder; gives its full path.
    std::string archive(const std::string& relative, const rar_writer::Archive& a) {
        std::string path = folder_.addFile(relative, "");
        EXPECT_TRUE(rar_writer::saveFile(path, rar_writer::write(a)));
        return path;
    }

    // Runs over the whole folder with `suffix` and waits for the run's end.
    void run(const std::string& suffix = "exe") {
        ui::Units& units = ui::unitsOf(main_);
        units.setText(ui::UnitId::编辑框_路径, folder_.path());
        units.setText(ui::UnitId::编辑框_后缀, suffix);
        pressRename();
        ASSERT_TRUE(pumpUntil([this] { return !ui::runInProgress(main_); }, 120000));
    }
    void pressRename() {
        HWND button = nullptr;
        EnumChildWindows(
            main_,
            [](HWND child, LPARAM out) CALLBACK -> BOOL {
                char text[32] = {};
                GetWindowTextA(child, text, sizeof(text));
                if (std::string(text) == "文件更名") {
                    *reinterpret_cast<HWND*>(out) = child;
                    return FALSE;
                }
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&button));
        ASSERT_NE(button, nullptr);
        SendMessageA(button, BM_CLICK, 0, 0);
    }
    Names column(ui::UnitId list, int col) {
        ui::Units& units = ui::unitsOf(main_);
        return units.cells(list, col, 0, units.rowCount(list));
    }

    TempFolder folder_;
    app::RenameJob job_;
    HWND main_ = nullptr;
};

} // namespace rr::test
