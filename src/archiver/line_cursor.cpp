/*
 * Parses listing lines field by field: each consuming step takes from the front of rest_ when the
 * line matches and otherwise clears ok_, after which every later step fails, while accept only
 * tests and never fails the cursor. rightAligned checks the exact padding the writer uses, and
 * rightAlignedNumber and ratio build the number and percent fields on top of it.
 */
#include "archiver/line_cursor.h"

#include "myrar/listing_format/listing_format.h"

#include <limits>

namespace rr::archiver {

namespace {

namespace format = myrar::listing_format;

bool startsWith(std::string_view s, std::string_view prefix) {
    return s.substr(0, prefix.size()) == prefix;
}

} // namespace

bool isDecimalDigit(char c) {
    return c >= '0' && c <= '9';
}

std::optional<std::uint64_t> decimalNumber(std::string_view digits) {
    if (digits.empty()) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    for (char c : digits) {
        if (!isDecimalDigit(c)) {
            return std::nullopt;
        }
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // Refuses before multiplying whenever value * 10 + digit would exceed 2^64 - 1:
        // 1844674407370955161 followed by 5 reaches the maximum exactly, but followed by 6 it is
        // above (max - 6) / 10 and is refused.
        if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) {
            return std::nullopt;
        }
        value = value * 10 + digit;
    }
    return value;
}

void LineCursor::expect(std::string_view text) {
    if (ok_ && startsWith(rest_, text)) {
        rest_.remove_prefix(text.size());
    } else {
        ok_ = false;
    }
}

bool LineCursor::accept(std::string_view text) {
    if (ok_ && startsWith(rest_, text)) {
        rest_.remove_prefix(text.size());
        return true;
    }
    return false;
}

std::string_view LineCursor::take(std::size_t n) {
    if (!ok_ || rest_.size() < n) {
        ok_ = false;
        return {};
    }
    std::string_view taken = rest_.substr(0, n);
    rest_.remove_prefix(n);
    return taken;
}

std::string_view LineCursor::rightAligned(std::size_t width) {
    std::size_t padding = 0;
    while (padding < rest_.size() && rest_[padding] == ' ') {
        ++padding;
    }
    std::size_t length = padding;
    while (length < rest_.size() && rest_[length] != ' ') {
        ++length;
    }
    length -= padding;
    // Width 5 with "123" needs exactly two spaces before it; text as wide as the field or wider
    // needs none; a field of only spaces has length 0 and fails.
    if (!ok_ || length == 0 || padding != (length < width ? width - length : 0)) {
        ok_ = false;
        return {};
    }
    return take(padding + length).substr(padding);
}

std::optional<std::uint64_t> LineCursor::rightAlignedNumber(std::size_t width) {
    std::optional<std::uint64_t> n = decimalNumber(rightAligned(width));
    if (!n) {
        ok_ = false;
    }
    return n;
}

void LineCursor::ratio() {
    // The field is one column wider to hold the percent sign, and at least one digit must come
    // before it.
    std::string_view field = rightAligned(format::kRatioWidth + 1);
    if (field.size() < 2 || field.back() != format::kPercent ||
        !decimalNumber(field.substr(0, field.size() - 1))) {
        ok_ = false;
    }
}

} // namespace rr::archiver
