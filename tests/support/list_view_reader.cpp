/*
 * Reads one column of a list view that belongs to another process. readColumn reserves a block in
 * that process holding an LVITEMA followed by a text buffer. For each row it writes the item
 * there, asks the list for that row's text with LVM_GETITEMTEXTA, and copies the buffer back.
 * RemoteBlock releases the block when readColumn returns, on every path.
 */
#include "tests/support/list_view_reader.h"

#include <commctrl.h>

#include <algorithm>

namespace rr::test {

namespace {

// Size of the remote text buffer; a cell keeps at most 2047 characters, one byte being left for
// the terminator.
constexpr std::size_t kTextBytes = 2048;

// Memory in another process, freed with it.
class RemoteBlock {
public:
    // address_ is null when VirtualAllocEx fails; the destructor and readColumn both check for
    // that.
    RemoteBlock(HANDLE process, std::size_t size)
        : process_(process), address_(VirtualAllocEx(process, nullptr, size,
                                                     MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE)) {}
    ~RemoteBlock() {
        if (address_ != nullptr) {
            VirtualFreeEx(process_, address_, 0, MEM_RELEASE);
        }
    }
    // Copying is deleted so the block is released exactly once.
    RemoteBlock(const RemoteBlock&) = delete;
    RemoteBlock& operator=(const RemoteBlock&) = delete;
    char* address() const { return static_cast<char*>(address_); }

private:
    HANDLE process_;
    void* address_;
};

} // namespace

std::vector<std::string> readColumn(HANDLE process, HWND list, int column) {
    std::vector<std::string> cells;
    // One allocation holds the item and, right after it, the text buffer that pszText points to,
    // so both live in the list's process.
    RemoteBlock block(process, sizeof(LVITEMA) + kTextBytes);
    if (block.address() == nullptr) {
        return cells;
    }
    char* remoteText = block.address() + sizeof(LVITEMA);
    // The row count is read once; rows added after this are not read.
    int rows = static_cast<int>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
    std::vector<char> text(kTextBytes);
    for (int row = 0; row < rows; ++row) {
        LVITEMA item{};
        item.mask = LVIF_TEXT;
        item.iSubItem = column;
        item.pszText = remoteText;
        item.cchTextMax = static_cast<int>(kTextBytes);
        SIZE_T done = 0;
        // The item is written again for every row, so each request starts from the same mask,
        // column and buffer.
        if (!WriteProcessMemory(process, block.address(), &item, sizeof(item), &done)) {
            // Any failed copy discards the cells gathered so far and returns an empty vector.
            return {};
        }
        LRESULT length = SendMessageA(list, LVM_GETITEMTEXTA, static_cast<WPARAM>(row),
                                      reinterpret_cast<LPARAM>(block.address()));
        if (!ReadProcessMemory(process, remoteText, text.data(), kTextBytes, &done)) {
            return {};
        }
        // length is the character count the list returned; zero or negative gives an empty cell,
        // and the count is capped at the buffer minus its terminator.
        std::size_t n = length > 0 ? static_cast<std::size_t>(length) : 0;
        cells.emplace_back(text.data(), std::min(n, kTextBytes - 1));
    }
    return cells;
}

} // namespace rr::test
