/*
 * Undoes the RAR 5.0 output filters on one range. Delta decoding reads interleaved byte channels
 * into a separate buffer. The x86 E8/E9 and ARM BL filters turn branch targets from absolute back
 * to relative in place. Each call stands alone; besides the bytes, it uses only the range's offset
 * in the entry's unpacked data.
 */
#include "myrar/unpack/rar5_filters.h"

namespace myrar::unpack {

namespace {

// x86 call targets are stored modulo this size.
constexpr std::uint32_t kE8FileSize = 0x1000000;
constexpr std::uint8_t kCallOpcode = 0xE8;
constexpr std::uint8_t kJumpOpcode = 0xE9;
constexpr std::uint8_t kArmBlOpcode = 0xEB; // top byte of a little-endian ARM BL instruction

// Little-endian 32-bit read; four bytes must be available at p.
std::uint32_t get32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
           (std::uint32_t(p[3]) << 24);
}

void put32(std::uint8_t* p, std::uint32_t v) {
    p[0] = std::uint8_t(v);
    p[1] = std::uint8_t(v >> 8);
    p[2] = std::uint8_t(v >> 16);
    p[3] = std::uint8_t(v >> 24);
}

} // namespace

void rar5DeltaDecode(const std::uint8_t* in, std::uint8_t* out, std::size_t size,
                     std::uint32_t channels) {
    // The packed range holds each channel's differences one channel after the other.
    std::size_t src = 0;
    for (std::uint32_t c = 0; c < channels; ++c) {
        std::uint8_t prev = 0;
        for (std::size_t i = c; i < size; i += channels) {
            prev = static_cast<std::uint8_t>(prev - in[src++]);
            out[i] = prev;
        }
    }
}

void rar5E8Decode(std::uint8_t* data, std::size_t size, std::uint64_t fileOffset, bool alsoE9) {
    if (size < 5) {
        return;
    }
    // An opcode needs four operand bytes after it. A candidate's operand is skipped so its bytes
    // are never read as opcodes.
    for (std::size_t i = 0; i + 4 < size;) {
        std::uint8_t op = data[i++];
        if (op != kCallOpcode && !(alsoE9 && op == kJumpOpcode)) {
            continue;
        }
        // The operand's file position is reduced modulo kE8FileSize: fileOffset 0x1000000 with the
        // operand at i 5 gives 5.
        std::uint32_t offset = static_cast<std::uint32_t>((fileOffset + i) % kE8FileSize);
        std::uint32_t addr = get32(data + i);
        if (addr & 0x80000000u) {
            // A negative target that lands inside the file once the offset is added back.
            if (((addr + offset) & 0x80000000u) == 0) {
                put32(data + i, addr + kE8FileSize);
            }
        } else if (addr < kE8FileSize) {
            // Targets in [0, kE8FileSize) become relative; for example, 0x300 at offset 0x101
            // becomes 0x1FF. Non-negative targets at or above that bound stay as they are.
            put32(data + i, addr - offset);
        }
        i += 4;
    }
}

void rar5ArmDecode(std::uint8_t* data, std::size_t size, std::uint64_t fileOffset) {
    // Only 4-byte aligned words are examined. Their low 24 bits count words, so the position is
    // divided by 4 before subtracting, and only those 24 bits are written back. Example: with
    // fileOffset 0x1000 and i 8, a stored 0x000500 becomes 0x0000FE.
    for (std::size_t i = 0; i + 3 < size; i += 4) {
        if (data[i + 3] != kArmBlOpcode) {
            continue;
        }
        std::uint32_t target = std::uint32_t(data[i]) | (std::uint32_t(data[i + 1]) << 8) |
                               (std::uint32_t(data[i + 2]) << 16);
        target -= static_cast<std::uint32_t>((fileOffset + i) / 4);
        data[i] = std::uint8_t(target);
        data[i + 1] = std::uint8_t(target >> 8);
        data[i + 2] = std::uint8_t(target >> 16);
    }
}

} // namespace myrar::unpack
