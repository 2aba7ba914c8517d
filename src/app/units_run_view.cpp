/*
 * Carries the run's view out on the window's units: the typed directory box, a button disabled
 * while collecting, two labels, and two list views whose rows it numbers from counts it keeps
 * itself instead of asking the window each time. startOver empties both lists and sets both counts
 * to zero; otherwise a list is counted once, at its first append.
 */
#include "app/units_run_view.h"

#include "text/cp936_text.h"

#include <utility>

namespace rr::app {

namespace {

using ui::UnitId;

constexpr UnitId kFileList = UnitId::超级列表框1;
constexpr UnitId kRowList = UnitId::超级列表框2;
constexpr int kPathColumn = 1;

// Rows numbered from `count` + 1 on; `count` ends as the list's new row count.
std::vector<ui::Row> numbered(std::vector<std::string> texts, int& count) {
    std::vector<ui::Row> rows;
    rows.reserve(texts.size());
    for (std::string& text : texts) {
        // The count is raised before use, so with count 3 and two texts the rows are numbered 4
        // and 5, and count ends at 5.
        rows.push_back({cp936::decimal(++count), std::move(text)});
    }
    return rows;
}

} // namespace

std::string UnitsRunView::typedDirectory() {
    return units_.text(UnitId::编辑框_路径);
}

void UnitsRunView::setCollecting(bool collecting) {
    units_.setEnabled(UnitId::按钮2, !collecting);
}

void UnitsRunView::startOver(std::string_view countText) {
    units_.setText(UnitId::标签2, countText);
    units_.deleteAllRows(kFileList);
    units_.deleteAllRows(kRowList);
    files_ = 0;
    told_ = 0;
}

void UnitsRunView::addFiles(std::vector<std::string> paths) {
    if (files_ < 0) {
        files_ = units_.rowCount(kFileList);
    }
    units_.appendRows(kFileList, numbered(std::move(paths), files_));
}

// Asks the window each time, unlike the kept counts that are used only for numbering.
int UnitsRunView::fileCount() {
    return units_.rowCount(kFileList);
}

std::vector<std::string> UnitsRunView::files(int first, int count) {
    return units_.cells(kFileList, kPathColumn, first, count);
}

void UnitsRunView::showProgress(std::string_view text) {
    units_.setText(UnitId::标签3, text);
}

void UnitsRunView::tell(std::vector<std::string> rows) {
    if (told_ < 0) {
        told_ = units_.rowCount(kRowList);
    }
    units_.appendRows(kRowList, numbered(std::move(rows), told_));
}

void UnitsRunView::flush() {
    units_.flush();
}

} // namespace rr::app
