/*
 * Builds canonical prefix-code tables from code lengths and decodes with them. build() counts the
 * lengths and gives each length its range of left-aligned 16-bit codes. It then lists the symbols
 * in code order and fills a 10-bit lookup table for the short codes. decode() tries that table
 * first and falls back to decodeSlow(), which scans the per-length ranges for longer codes.
 */
#include "myrar/unpack/huffman.h"

namespace myrar::unpack {

bool HuffmanDecoder::build(const std::uint8_t* lengths, std::size_t count) {
    complete_ = false;
    symbols_.clear();
    for (Entry& e : fast_) {
        e = Entry{};
    }
    for (int b = 0; b <= kMaxBits; ++b) {
        first_[b] = limit_[b] = offset_[b] = 0;
    }
    limit_[kMaxBits + 1] = 0;
    if (count > 0x10000) {
        return false;
    }

    std::uint32_t lengthCount[kMaxBits + 1] = {};
    for (std::size_t i = 0; i < count; ++i) {
        if (lengths[i] > kMaxBits) {
            return false;
        }
        ++lengthCount[lengths[i]];
    }
    // Unused symbols take no code space.
    lengthCount[0] = 0;

    // Codes are kept left-aligned in 16 bits: a code of length b spans 1 << (16 - b) values.
    std::uint32_t code = 0;
    std::uint32_t position = 0;
    for (int b = 1; b <= kMaxBits; ++b) {
        first_[b] = code;
        offset_[b] = position;
        // Example: lengths {1, 2, 2} give symbol 0 the codes 0-0x7FFF, symbol 1 the codes
        // 0x8000-0xBFFF and symbol 2 the codes 0xC000-0xFFFF. code ends at exactly 0x10000, so the
        // table is complete.
        code += lengthCount[b] << (16 - b);
        if (code > 0x10000) {
            return false; // over-subscribed
        }
        limit_[b] = code;
        position += lengthCount[b];
    }
    complete_ = code == 0x10000;

    symbols_.assign(position, 0);
    std::uint32_t fill[kMaxBits + 1];
    for (int b = 0; b <= kMaxBits; ++b) {
        fill[b] = offset_[b];
    }
    for (std::size_t i = 0; i < count; ++i) {
        if (lengths[i] != 0) {
            symbols_[fill[lengths[i]]++] = static_cast<std::uint16_t>(i);
        }
    }

    for (int b = 1; b <= kFastBits; ++b) {
        for (std::uint32_t k = 0; k < lengthCount[b]; ++k) {
            // Each code of b ≤ 10 bits fills 2^(10 - b) consecutive fast entries; in the example,
            // symbol 0 fills entries 0-511 and symbol 1 fills entries 512-767.
            std::uint32_t start = (first_[b] + (k << (16 - b))) >> (16 - kFastBits);
            std::uint32_t span = 1u << (kFastBits - b);
            for (std::uint32_t j = 0; j < span; ++j) {
                fast_[start + j] = Entry{symbols_[offset_[b] + k], static_cast<std::uint8_t>(b)};
            }
        }
    }
    return true;
}

std::uint32_t HuffmanDecoder::decodeSlow(BitReader& in, std::uint32_t bits) const {
    for (int b = kFastBits + 1; b <= kMaxBits; ++b) {
        if (bits < limit_[b] && bits >= first_[b]) {
            in.skip(b);
            return symbols_[offset_[b] + ((bits - first_[b]) >> (16 - b))];
        }
    }
    // A prefix that no length range covers is skipped one bit at a time.
    in.skip(1);
    return kInvalidSymbol;
}

} // namespace myrar::unpack
