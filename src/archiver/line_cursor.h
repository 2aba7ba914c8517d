#pragma once
// Reads one line of a listing field by field, exactly as myrar's writer lays it out (the
// layout is myrar/listing_format/listing_format.h); any step that does not match leaves the
// cursor failed, and every later step fails too. So a line parser reads straight through its
// fields and asks once, at the end, whether the whole line was what it expects.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace rr::archiver {

bool isDecimalDigit(char c);

// The value of a run of decimal digits; nothing when the run is empty, holds any other byte or
// does not fit 64 bits.
std::optional<std::uint64_t> decimalNumber(std::string_view digits);

class LineCursor {
public:
    explicit LineCursor(std::string_view line) : rest_(line) {}

    bool ok() const { return ok_; }
    bool atEnd() const { return ok_ && rest_.empty(); }

    void expect(std::string_view text);
    void expect(char c) { expect(std::string_view(&c, 1)); }

    // Steps over `text` when the line goes on with it; never fails the cursor.
    bool accept(std::string_view text);

    // The next `n` bytes, whatever they are.
    std::string_view take(std::size_t n);

    // The text of a field right-aligned in `width`: exactly the padding the writer puts before
    // text of its length, then a run of non-space bytes.
    std::string_view rightAligned(std::size_t width);
    std::optional<std::uint64_t> rightAlignedNumber(std::size_t width);

    // A ratio and its percent sign; the ratio's value is of no use to the tool.
    void ratio();

private:
    std::string_view rest_;
    bool ok_ = true;
};

} // namespace rr::archiver
