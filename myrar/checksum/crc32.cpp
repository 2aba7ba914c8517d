/*
 * Computes the reflected CRC32 eight bytes at a time ("slicing by eight"). The eight 256-entry
 * tables are built once, on first use, in a function-local static. `update` works on the raw
 * running state that the `Crc32` class keeps inverted, so a CRC can be carried across calls.
 */
#include "myrar/checksum/crc32.h"

#include <array>

namespace myrar {

namespace {

constexpr std::uint32_t kPolynomial = 0xEDB88320;

// Eight tables so that the loop takes 8 bytes a step.
struct Tables {
    // Each t[k][i] is the CRC of byte i followed by k zero bytes.
    std::array<std::array<std::uint32_t, 256>, 8> t{};
    Tables() {
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k) {
                c = (c & 1) ? (c >> 1) ^ kPolynomial : c >> 1;
            }
            t[0][i] = c;
        }
        for (std::uint32_t i = 0; i < 256; ++i) {
            for (int k = 1; k < 8; ++k) {
                // Pushing one more zero byte through the t[k - 1] value gives the t[k] value.
                t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
            }
        }
    }
};

const Tables& tables() {
    static const Tables instance;
    return instance;
}

} // namespace

void Crc32::update(const std::uint8_t* p, std::size_t size) {
    const auto& t = tables().t;
    std::uint32_t c = state_;
    while (size >= 8) {
        // The first four bytes load low byte first and overlap the 32-bit CRC, so they are XORed
        // with it. The last four do not overlap it and index the tables directly.
        std::uint32_t lo = c ^ (std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) |
                                (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24));
        // Each byte's table is chosen by how many bytes follow it in the step: p[0] has seven
        // bytes after it and uses t[7], p[7] has none and uses t[0].
        c = t[7][lo & 0xFF] ^ t[6][(lo >> 8) & 0xFF] ^ t[5][(lo >> 16) & 0xFF] ^ t[4][lo >> 24] ^
            t[3][p[4]] ^ t[2][p[5]] ^ t[1][p[6]] ^ t[0][p[7]];
        p += 8;
        size -= 8;
    }
    // Any tail of 0 to 7 bytes goes through the plain one-byte-per-step loop.
    while (size--) {
        c = (c >> 8) ^ t[0][(c ^ *p++) & 0xFF];
    }
    state_ = c;
}

} // namespace myrar
