/*
 * Keeps an owner-data list view's rows in a vector and answers the control's requests for cell
 * text from it. deleteAll sets the control's count at once and repaints, while append only marks
 * the count stale until refreshCount hands it over. cellText is the one bounds check that both
 * cell and fillDisplayInfo go through.
 */
#include "ui/virtual_list.h"

#include <commctrl.h>

#include <iterator>

namespace rr::ui {

namespace {
// Column indices as the control numbers subitems.
constexpr int kNumberColumn = 0;
constexpr int kPathColumn = 1;
} // namespace

void VirtualList::deleteAll() {
    rows_.clear();
    updateCount();
    InvalidateRect(list_, nullptr, TRUE);
}

std::string VirtualList::cell(int row, int column) const {
    const std::string* text = cellText(row, column);
    // A row or column out of range gives an empty string rather than failing.
    return text != nullptr ? *text : std::string();
}

void VirtualList::append(const std::vector<Row>& rows) {
    rows_.insert(rows_.end(), rows.begin(), rows.end());
    // Until refreshCount runs, the control keeps showing the old count.
    countStale_ = true;
}

void VirtualList::append(std::vector<Row>&& rows) {
    rows_.insert(rows_.end(), std::make_move_iterator(rows.begin()),
                 std::make_move_iterator(rows.end()));
    countStale_ = true;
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
    // The flags stop the control from repainting every item and from scrolling as the count
    // changes; deleteAll invalidates the list itself.
    ListView_SetItemCountEx(list_, rows_.size(), LVSICF_NOINVALIDATEALL | LVSICF_NOSCROLL);
}

const std::string* VirtualList::cellText(int row, int column) const {
    // With 3 rows, both row 3 and row -1 give nullptr.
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
