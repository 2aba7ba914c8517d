#include "ui/virtual_list.h"

#include <commctrl.h>

#include <algorithm>
#include <iterator>

namespace rr::ui {

namespace {
constexpr int kNumberColumn = 0;
constexpr int kPathColumn = 1;
// Setting the item count can cost a frame (seen under Wine), so appended rows reach the control
// on a timer at most this often, never inside the call that appends them: the rename run waits
// for that call, and would wait a frame for every other archive.
constexpr DWORD kCountRefreshMs = 100;
// Under Wine one count update redraws both scroll bars, each at a few hundred requests to the
// Wine server, and on a loaded machine took 60 to 200 ms: every 100 ms it held the window's
// thread a third of a rename run. The next update waits this many times as long as the last one
// took, up to a second, so updates take at most a tenth of the thread; where they are quick
// (Windows) they come every 100 ms.
constexpr DWORD kCountCostFactor = 10;
constexpr DWORD kMaxCountRefreshMs = 1000;

DWORD millisecondsSince(LARGE_INTEGER start) {
    LARGE_INTEGER now;
    LARGE_INTEGER frequency;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    return static_cast<DWORD>((now.QuadPart - start.QuadPart) * 1000 / frequency.QuadPart);
}
} // namespace

void VirtualList::deleteAll() {
    rows_.clear();
    updateCount();
    InvalidateRect(list_, nullptr, TRUE);
}

std::string VirtualList::cell(int row, int column) const {
    const std::string* text = cellText(row, column);
    return text != nullptr ? *text : std::string();
}

void VirtualList::append(const std::vector<Row>& rows) {
    rows_.insert(rows_.end(), rows.begin(), rows.end());
    updateCountSoon();
}

void VirtualList::append(std::vector<Row>&& rows) {
    rows_.insert(rows_.end(), std::make_move_iterator(rows.begin()),
                 std::make_move_iterator(rows.end()));
    updateCountSoon();
}

void VirtualList::refreshCount() {
    if (countStale_) {
        updateCount();
    }
}

void VirtualList::fillDisplayInfo(NMLVDISPINFOA& info) const {
    if ((info.item.mask & LVIF_TEXT) == 0) {
        return;
    }
    const std::string* text = cellText(info.item.iItem, info.item.iSubItem);
    // The control only reads the text before the next message, while the row still exists.
    info.item.pszText = const_cast<char*>(text != nullptr ? text->c_str() : "");
}

void VirtualList::updateCount() {
    countStale_ = false;
    KillTimer(GetParent(list_), timerId_);
    LARGE_INTEGER start;
    QueryPerformanceCounter(&start);
    ListView_SetItemCountEx(list_, rows_.size(), LVSICF_NOINVALIDATEALL | LVSICF_NOSCROLL);
    DWORD cost = millisecondsSince(start);
    refreshMs_ = std::clamp(cost * kCountCostFactor, kCountRefreshMs, kMaxCountRefreshMs);
}

void VirtualList::updateCountSoon() {
    if (!countStale_) {
        countStale_ = true;
        SetTimer(GetParent(list_), timerId_, std::max(refreshMs_, kCountRefreshMs), nullptr);
    }
}

const std::string* VirtualList::cellText(int row, int column) const {
    if (row < 0 || row >= rowCount()) {
        return nullptr;
    }
    const Row& r = rows_[static_cast<std::size_t>(row)];
    if (column == kNumberColumn) {
        return &r.number;
    }
    return column == kPathColumn ? &r.path : nullptr;
}

} // namespace rr::ui
