#pragma once
// The lines of a stretch of a listing, split at CR LF, held as one offset each: the reader
// keeps bookkeeping for every line of the entry block, so each costs as little as it can. The
// last line may lack its line end. The text is at most kMaxListingBytes, so offsets fit 32
// bits.

#include "myrar/listing_format/listing_format.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace rr::archiver {

class HeldLines {
public:
    explicit HeldLines(std::string_view text) : text_(text) {
        starts_.reserve(countLines(text) + 1);
        std::size_t start = 0;
        while (start < text.size()) {
            starts_.push_back(static_cast<std::uint32_t>(start));
            const std::size_t end = text.find(kLineEnd, start);
            start = end == std::string_view::npos ? text.size() : end;
            start += kLineEnd.size();
        }
        // Where a line after the last would start: each line ends a line end before the next.
        starts_.push_back(static_cast<std::uint32_t>(start));
    }

    // The number of lines the constructor would make, counted without holding any.
    static std::size_t countLines(std::string_view text) {
        std::size_t count = 0;
        for (std::size_t start = 0; start < text.size(); ++count) {
            const std::size_t end = text.find(kLineEnd, start);
            start = end == std::string_view::npos ? text.size() : end + kLineEnd.size();
        }
        return count;
    }

    std::size_t size() const { return starts_.size() - 1; }
    std::string_view operator[](std::size_t i) const {
        const std::size_t end =
            std::min<std::size_t>(starts_[i + 1] - kLineEnd.size(), text_.size());
        return text_.substr(starts_[i], end - starts_[i]);
    }

private:
    static constexpr std::string_view kLineEnd = myrar::listing_format::kLineEnd;

    std::string_view text_;
    std::vector<std::uint32_t> starts_;
};

} // namespace rr::archiver
