#pragma once
// A report-style list view whose rows the program holds (LVS_OWNERDATA): adding 100,000 rows
// costs a vector append and one item-count update, and the control draws only what shows.
// Appended rows reach the control's count only when the window's showing pace allows
// (ui/showing_pace.h), never inside the call that appends them: the rename run waits for that
// call, and setting the count can cost a frame.

#include "ui/units.h"

#include <windows.h>

#include <commctrl.h>

#include <string>
#include <string_view>
#include <vector>

namespace rr::ui {

class VirtualList {
public:
    void attach(HWND list) { list_ = list; }
    HWND handle() const { return list_; }

    int rowCount() const { return static_cast<int>(rows_.size()); }
    void deleteAll();
    std::string cell(int row, int column) const;
    void append(const std::vector<Row>& rows);
    void append(std::vector<Row>&& rows);

    // Whether rows were appended since the control's count was last set.
    bool countStale() const { return countStale_; }
    // Hands a held-back row count to the control.
    void refreshCount();

    // Answers LVN_GETDISPINFOA for this list.
    void fillDisplayInfo(NMLVDISPINFOA& info) const;

private:
    void updateCount();
    const std::string* cellText(int row, int column) const;

    HWND list_ = nullptr;
    bool countStale_ = false;
    std::vector<Row> rows_;
};

} // namespace rr::ui
