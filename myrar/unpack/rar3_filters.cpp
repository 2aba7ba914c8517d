/*
 * Runs the standard RAR 3.x filters as native code instead of through the format's virtual
 * machine. recogniseRar3Filter matches a shipped program against a table of known lengths and
 * CRC32 values, and applyRar3Filter then dispatches on the resulting kind with the registers and
 * file offset the stream set. The x86 and IA-64 filters rewrite the block in place. The delta,
 * colour and audio filters decode into the caller's scratch vector, which is then swapped with the
 * block. No filter keeps state between calls.
 */
#include "myrar/unpack/rar3_filters.h"

#include "myrar/checksum/crc32.h"

#include <cstdlib>
#include <cstring>

namespace myrar::unpack {
namespace {

// A program counts as a known filter only when both its byte length and its CRC32 equal an
// entry's.
struct KnownProgram {
    std::size_t size;
    std::uint32_t crc;
    Rar3FilterKind kind;
};

constexpr KnownProgram kKnownPrograms[] = {
    {53, 0xAD576887u, Rar3FilterKind::E8},       {57, 0x3CD7E57Eu, Rar3FilterKind::E8E9},
    {120, 0x3769893Fu, Rar3FilterKind::Itanium}, {29, 0x0E06077Du, Rar3FilterKind::Delta},
    {149, 0x1C2C5DC8u, Rar3FilterKind::Rgb},     {216, 0xBC85E701u, Rar3FilterKind::Audio},
};

// Register roles.
constexpr int kRegChannels = 0; // delta, audio: channels; colour: row width + 3
// Colour filter: the position of the red byte in each 3-byte pixel, 0 to 2; the byte after it is
// the one added back to red and blue.
constexpr int kRegColourPos = 1;
constexpr int kRegLength = 4;

constexpr std::uint32_t kMaxDeltaChannels = 1024;
constexpr std::uint32_t kMaxAudioChannels = 128;
// Boundary of the x86 rewrite: stored targets in [0, kE8FileSize) are made relative again, and
// negative ones that land in the file get it added.
constexpr std::uint32_t kE8FileSize = 0x1000000;
constexpr std::uint32_t kE8MinBlock = 4;
// A bundle is 16 bytes, but reading the third slot's fields loads four bytes reaching byte 18 of
// the bundle, so the scan stops 21 bytes before the end to keep those reads inside the block.
constexpr std::uint32_t kItaniumMinBlock = 21;
constexpr std::uint32_t kItaniumBundle = 16;
constexpr std::uint32_t kColourChannels = 3;

// Little-endian 32-bit read; four bytes must be available at p.
std::uint32_t get32le(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

void put32le(std::uint8_t* p, std::uint32_t v) {
    p[0] = std::uint8_t(v);
    p[1] = std::uint8_t(v >> 8);
    p[2] = std::uint8_t(v >> 16);
    p[3] = std::uint8_t(v >> 24);
}

// x86 calls (E8) and jumps (E9) had their relative targets made absolute.
void unfilterE8(std::uint8_t* data, std::uint32_t size, std::uint32_t fileOffset, bool jumpsToo) {
    if (size < kE8MinBlock) {
        return;
    }
    // An opcode needs four operand bytes after it, so the scan stops once fewer remain. After a
    // candidate, pos skips the operand so its bytes are never taken for opcodes.
    for (std::uint32_t pos = 0; pos + 4 < size;) {
        std::uint8_t op = data[pos++];
        if (op != 0xE8 && !(jumpsToo && op == 0xE9)) {
            continue;
        }
        // offset is the operand's own position in the unpacked file, one past the opcode. Example:
        // with fileOffset 0 and E8 at byte 0x10, offset is 0x11, and a stored 0x200 becomes 0x1EF.
        std::uint32_t offset = pos + fileOffset;
        std::uint32_t addr = get32le(data + pos);
        // A negative target is changed only if adding the offset makes it non-negative: stored
        // 0xFFFFFFF0 with offset 0x20 sums to 0x10, so 0x00FFFFF0 (0xFFFFFFF0 + kE8FileSize,
        // wrapped) is written. Other negative values stay as they are.
        if (addr & 0x80000000u) {
            if (((addr + offset) & 0x80000000u) == 0) {
                put32le(data + pos, addr + kE8FileSize);
            }
        } else if ((addr - kE8FileSize) & 0x80000000u) {
            put32le(data + pos, addr - offset);
        }
        pos += 4;
    }
}

// Reads bitCount bits (1 to 32) from bitPos, lowest first. It loads four bytes at bitPos / 8, so
// the field plus bitPos & 7 must fit in 32 bits; this holds for the 4- and 20-bit fields read
// here.
std::uint32_t itaniumGetBits(const std::uint8_t* data, std::uint32_t bitPos,
                             std::uint32_t bitCount) {
    std::uint32_t v = get32le(data + bitPos / 8) >> (bitPos & 7);
    return v & (0xFFFFFFFFu >> (32 - bitCount));
}

// Writes the low bitCount bits of value at bitPos across the same four bytes and keeps every other
// bit. value must already fit in bitCount bits. The low byte of andMask is the keep mask for the
// byte being written. Shifting ones in from the top keeps the bytes past the field unchanged.
void itaniumSetBits(std::uint8_t* data, std::uint32_t value, std::uint32_t bitPos,
                    std::uint32_t bitCount) {
    std::uint8_t* p = data + bitPos / 8;
    std::uint32_t shift = bitPos & 7;
    std::uint32_t andMask = ~((0xFFFFFFFFu >> (32 - bitCount)) << shift);
    value <<= shift;
    for (int i = 0; i < 4; ++i) {
        p[i] = std::uint8_t((p[i] & andMask) | value);
        andMask = (andMask >> 8) | 0xFF000000u;
        value >>= 8;
    }
}

// IA-64 bundles: the 20-bit targets of branch slots had been made absolute.
void unfilterItanium(std::uint8_t* data, std::uint32_t size, std::uint32_t fileOffset) {
    static const std::uint8_t kSlotMasks[16] = {4, 4, 6, 6, 0, 0, 7, 7, 4, 4, 0, 0, 4, 4, 0, 0};
    if (size < kItaniumMinBlock) {
        return;
    }
    // Targets count 16-byte bundles, so the block's position becomes a bundle number. For example,
    // fileOffset 0x120 gives bundle 0x12, and the number advances by one per bundle.
    std::uint32_t bundle = fileOffset >> 4;
    for (std::uint32_t pos = 0; pos < size - kItaniumMinBlock; pos += kItaniumBundle, ++bundle) {
        std::uint8_t* b = data + pos;
        // The template is the low five bits. Only templates 0x10 to 0x1F are examined, and their
        // slot mask selects which of the three slots may be rewritten.
        int tmpl = (b[0] & 0x1F) - 0x10;
        if (tmpl < 0) {
            continue;
        }
        std::uint8_t mask = kSlotMasks[tmpl];
        for (std::uint32_t slot = 0; slot < 3; ++slot) {
            if (!(mask & (1u << slot))) {
                continue;
            }
            // Each slot is 41 bits after the 5-bit template; a slot is rewritten only when its
            // 4-bit field at slot bit 37 equals 5.
            std::uint32_t start = slot * 41 + 5;
            if (itaniumGetBits(b, start + 37, 4) != 5) {
                continue;
            }
            std::uint32_t target = itaniumGetBits(b, start + 13, 20);
            // The 20-bit target is made relative to this bundle, wrapping within 20 bits: target
            // 0x00010 in bundle 0x12 becomes 0xFFFFE.
            itaniumSetBits(b, (target - bundle) & 0xFFFFF, start + 13, 20);
        }
    }
}

// Bytes were split into per-channel runs of differences.
bool unfilterDelta(const std::uint8_t* in, std::uint8_t* out, std::uint32_t size,
                   std::uint32_t channels) {
    // A refused channel count writes nothing, so the caller's zeroed output stands.
    if (channels == 0 || channels > kMaxDeltaChannels) {
        return false;
    }
    // The input holds each channel's differences as one run, channel after channel. src advances
    // straight through it while dst strides by channels. Example: 2 channels and input 1, 2, 3, 4
    // give output 0xFF, 0xFD, 0xFD, 0xF9.
    std::uint32_t src = 0;
    for (std::uint32_t ch = 0; ch < channels; ++ch) {
        std::uint8_t prev = 0;
        for (std::uint32_t dst = ch; dst < size; dst += channels) {
            out[dst] = prev = std::uint8_t(prev - in[src++]);
        }
    }
    return true;
}

// 24-bit pixels, each channel predicted from its left, upper and upper-left neighbours.
bool unfilterRgb(const std::uint8_t* in, std::uint8_t* out, std::uint32_t size,
                 std::uint32_t widthReg, std::uint32_t posR) {
    // width is a row's length in bytes, so out[i - width] is the same channel one row up and out[i
    // - width - 3] is one pixel left of that. A refusal leaves the output zeroed.
    std::uint32_t width = widthReg - 3;
    if (size < 3 || width > size || posR > 2) {
        return false;
    }
    std::uint32_t src = 0;
    for (std::uint32_t ch = 0; ch < kColourChannels; ++ch) {
        std::uint32_t prev = 0;
        for (std::uint32_t i = ch; i < size; i += kColourChannels) {
            std::uint32_t predicted = prev;
            // Bytes before index width + 3 lack an upper-left neighbour and are predicted from the
            // left one alone, which starts at 0 for each channel.
            if (i >= width + 3) {
                std::uint32_t upper = out[i - width];
                std::uint32_t upperLeft = out[i - width - 3];
                // Picks whichever of left, upper and upper-left is nearest to left + upper -
                // upperLeft, preferring left and then upper on ties. Example: left 10, upper 20
                // and upper-left 15 give 15 with distances 5, 5 and 0, so upper-left is chosen.
                predicted = prev + upper - upperLeft;
                int pa = std::abs(int(predicted - prev));
                int pb = std::abs(int(predicted - upper));
                int pc = std::abs(int(predicted - upperLeft));
                if (pa <= pb && pa <= pc) {
                    predicted = prev;
                } else if (pb <= pc) {
                    predicted = upper;
                } else {
                    predicted = upperLeft;
                }
            }
            // Channels are decoded in order, each from left to right, so the neighbours read from
            // out have already been decoded by this pass.
            prev = std::uint8_t(predicted - in[src++]);
            out[i] = std::uint8_t(prev);
        }
    }
    // Second pass over whole pixels: the byte after posR is added to it and to the byte after
    // that, modulo 256.
    for (std::uint32_t i = posR; i + 2 < size; i += 3) {
        std::uint8_t g = out[i + 1];
        out[i] = std::uint8_t(out[i] + g);
        out[i + 2] = std::uint8_t(out[i + 2] + g);
    }
    return true;
}

// Sound samples predicted by an adaptive linear filter per channel.
bool unfilterAudio(const std::uint8_t* in, std::uint8_t* out, std::uint32_t size,
                   std::uint32_t channels) {
    // A refused channel count leaves the output zeroed.
    if (channels == 0 || channels > kMaxAudioChannels) {
        return false;
    }
    std::uint32_t src = 0;
    for (std::uint32_t ch = 0; ch < channels; ++ch) {
        std::uint32_t prevByte = 0;
        int prevDelta = 0;
        std::uint32_t dif[7] = {};
        int d1 = 0, d2 = 0, d3 = 0;
        int k1 = 0, k2 = 0, k3 = 0;
        // Per channel, d1 is the last output delta, d2 the change between the last two deltas and
        // d3 the previous d2. The prediction adds them, weighted by k1 to k3, to 8 times the last
        // byte, then divides by 8.
        for (std::uint32_t i = ch, count = 0; i < size; i += channels, ++count) {
            d3 = d2;
            d2 = prevDelta - d1;
            d1 = prevDelta;
            std::uint32_t predicted = 8 * prevByte + std::uint32_t(k1 * d1) +
                                      std::uint32_t(k2 * d2) + std::uint32_t(k3 * d3);
            // Only the low eight bits of the divided sum are kept; the input byte is then
            // subtracted from them modulo 256.
            predicted = (predicted >> 3) & 0xFF;
            std::uint32_t cur = in[src++];
            predicted = (predicted - cur) & 0xFF;
            out[i] = std::uint8_t(predicted);
            prevDelta = std::int8_t(std::uint8_t(predicted - prevByte));
            prevByte = predicted;
            // The input byte, read as signed and scaled by 8, feeds seven running sums. The switch
            // below maps dif[1] and dif[2] to lowering and raising k1, 3 and 4 to k2, 5 and 6 to
            // k3, and dif[0] to no change.
            int d = int(std::int8_t(std::uint8_t(cur))) * 8;
            dif[0] += std::uint32_t(std::abs(d));
            dif[1] += std::uint32_t(std::abs(d - d1));
            dif[2] += std::uint32_t(std::abs(d + d1));
            dif[3] += std::uint32_t(std::abs(d - d2));
            dif[4] += std::uint32_t(std::abs(d + d2));
            dif[5] += std::uint32_t(std::abs(d - d3));
            dif[6] += std::uint32_t(std::abs(d + d3));
            // Every 32nd sample of a channel, counting the first (count 0), the smallest sum
            // selects one weight step and all sums restart. Ties keep the lower index.
            if ((count & 0x1F) != 0) {
                continue;
            }
            std::uint32_t minDif = dif[0], best = 0;
            dif[0] = 0;
            for (std::uint32_t j = 1; j < 7; ++j) {
                if (dif[j] < minDif) {
                    minDif = dif[j];
                    best = j;
                }
                dif[j] = 0;
            }
            // Decrements happen only from -16 upward and increments only below 16, so each weight
            // stays within -17 to 16.
            switch (best) {
            case 1:
                if (k1 >= -16) {
                    --k1;
                }
                break;
            case 2:
                if (k1 < 16) {
                    ++k1;
                }
                break;
            case 3:
                if (k2 >= -16) {
                    --k2;
                }
                break;
            case 4:
                if (k2 < 16) {
                    ++k2;
                }
                break;
            case 5:
                if (k3 >= -16) {
                    --k3;
                }
                break;
            case 6:
                if (k3 < 16) {
                    ++k3;
                }
                break;
            default:
                break;
            }
        }
    }
    return true;
}

} // namespace

Rar3FilterKind recogniseRar3Filter(const std::uint8_t* code, std::size_t size) {
    // An empty program cannot carry the check byte.
    if (size == 0) {
        return Rar3FilterKind::Unknown;
    }
    // The first byte is a check: the XOR of all the others.
    std::uint8_t x = 0;
    for (std::size_t i = 1; i < size; ++i) {
        x ^= code[i];
    }
    if (x != code[0]) {
        return Rar3FilterKind::Unknown;
    }
    // The CRC covers the whole program, check byte included.
    std::uint32_t crc = crc32(code, size);
    for (const KnownProgram& k : kKnownPrograms) {
        if (k.size == size && k.crc == crc) {
            return k.kind;
        }
    }
    return Rar3FilterKind::Unknown;
}

void applyRar3Filter(Rar3FilterKind kind, const Rar3FilterParams& params,
                     std::vector<std::uint8_t>& block, std::vector<std::uint8_t>& scratch) {
    std::uint32_t size = static_cast<std::uint32_t>(block.size());
    // A block larger than the machine's memory is returned untouched, whatever the kind.
    if (size > kRar3FilterMemory) {
        return;
    }
    const std::uint32_t* r = params.registers;
    // E8E9 is the E8 filter with E9 jumps included; both x86 kinds and IA-64 finish here in place.
    switch (kind) {
    case Rar3FilterKind::E8:
    case Rar3FilterKind::E8E9:
        unfilterE8(block.data(), size, params.fileOffset, kind == Rar3FilterKind::E8E9);
        return;
    case Rar3FilterKind::Itanium:
        unfilterItanium(block.data(), size, params.fileOffset);
        return;
    case Rar3FilterKind::Delta:
    case Rar3FilterKind::Rgb:
    case Rar3FilterKind::Audio:
        break;
    case Rar3FilterKind::Unknown:
        return;
    }
    // These filters write their output beside their input. When the parameters make no
    // sense the output area is left as it was, which is zeros: that is what the data of
    // such streams decodes to.
    scratch.assign(size, 0);
    // Blocks above half the memory run none of these filters, so the zeroed scratch becomes the
    // result. A filter that refuses its parameters writes nothing, so the zeros also stand then.
    if (size <= kRar3FilterMemory / 2) {
        if (kind == Rar3FilterKind::Delta) {
            unfilterDelta(block.data(), scratch.data(), size, r[kRegChannels]);
        } else if (kind == Rar3FilterKind::Rgb) {
            unfilterRgb(block.data(), scratch.data(), size, r[kRegChannels], r[kRegColourPos]);
        } else {
            unfilterAudio(block.data(), scratch.data(), size, r[kRegChannels]);
        }
    }
    // After the swap the block holds the output and scratch holds the old input, so both vectors
    // keep their storage for the next call.
    block.swap(scratch);
}

} // namespace myrar::unpack
