/*
 * Checks the standard RAR 3 filters (E8 and E8E9, delta, RGB, audio, Itanium) and filter-program
 * recognition on small blocks whose results are worked out by hand. Every filter test goes through
 * run, which puts the block length in register 4, calls applyRar3Filter with a fresh scratch
 * buffer and returns the block, where the result ends up. The E8 cases form one parameterised
 * table, and two bit helpers write and read Itanium fields least significant bit first.
 */
#include "myrar/unpack/rar3_filters.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using namespace myrar::unpack;

namespace {

using Bytes = std::vector<std::uint8_t>;

// params is taken by value, so a caller's copy never sees register 4 set; each test gets the block
// length there without writing it itself.
Bytes run(Rar3FilterKind kind, Bytes block, Rar3FilterParams params = {}) {
    Bytes scratch;
    params.registers[4] = static_cast<std::uint32_t>(block.size());
    applyRar3Filter(kind, params, block, scratch);
    return block;
}

struct E8Case {
    const char* what;
    Rar3FilterKind kind;
    std::uint32_t fileOffset;
    Bytes in;
    Bytes out;
};

class E8Filter : public ::testing::TestWithParam<E8Case> {};

TEST_P(E8Filter, RestoresRelativeTargets) {
    const E8Case& c = GetParam();
    Rar3FilterParams p;
    p.fileOffset = c.fileOffset;
    EXPECT_EQ(run(c.kind, c.in, p), c.out) << c.what;
}

const Rar3FilterKind kE8 = Rar3FilterKind::E8;
const Rar3FilterKind kE8E9 = Rar3FilterKind::E8E9;

// Second case traced: the opcode sits at index 1, so the base is 0x100 + 2 = 0x102 and the stored
// 0x205 becomes 0x103. In the third, -1 gains 0x1000000 to give 0xFFFFFF, while -16 in the fourth
// is left as it is.
INSTANTIATE_TEST_SUITE_P(
    Cases, E8Filter,
    ::testing::Values(
        // The target is counted from the byte after the opcode, plus the block's offset.
        E8Case{"small positive",
               kE8,
               0,
               {0xE8, 0x05, 0x01, 0, 0, 0x90, 0x90, 0x90},
               {0xE8, 0x04, 0x01, 0, 0, 0x90, 0x90, 0x90}},
        E8Case{"block offset counts",
               kE8,
               0x100,
               {0x90, 0xE8, 0x05, 0x02, 0, 0, 0x90, 0x90},
               {0x90, 0xE8, 0x03, 0x01, 0, 0, 0x90, 0x90}},
        E8Case{"negative that becomes positive",
               kE8,
               0,
               {0xE8, 0xFF, 0xFF, 0xFF, 0xFF, 0x90, 0x90, 0x90},
               {0xE8, 0xFF, 0xFF, 0xFF, 0x00, 0x90, 0x90, 0x90}},
        E8Case{"negative that stays negative",
               kE8,
               0,
               {0xE8, 0xF0, 0xFF, 0xFF, 0xFF, 0x90, 0x90, 0x90},
               {0xE8, 0xF0, 0xFF, 0xFF, 0xFF, 0x90, 0x90, 0x90}},
        E8Case{"beyond the file size stays",
               kE8,
               0,
               {0xE8, 0, 0, 0, 0x01, 0x90, 0x90, 0x90},
               {0xE8, 0, 0, 0, 0x01, 0x90, 0x90, 0x90}},
        E8Case{"jumps untouched by the call filter",
               kE8,
               0,
               {0xE9, 0x05, 0, 0, 0, 0x90, 0x90, 0x90},
               {0xE9, 0x05, 0, 0, 0, 0x90, 0x90, 0x90}},
        E8Case{"jumps restored by the call+jump filter",
               kE8E9,
               0,
               {0xE9, 0x05, 0, 0, 0, 0x90, 0x90, 0x90},
               {0xE9, 0x04, 0, 0, 0, 0x90, 0x90, 0x90}},
        E8Case{"the operand is skipped after a match",
               kE8,
               0,
               {0xE8, 0xE8, 0, 0, 0, 0x90, 0x90, 0x90},
               {0xE8, 0xE7, 0, 0, 0, 0x90, 0x90, 0x90}},
        E8Case{"no opcode in the last four bytes",
               kE8,
               0,
               {0x90, 0x90, 0xE8, 1, 0, 0},
               {0x90, 0x90, 0xE8, 1, 0, 0}},
        E8Case{"blocks under four bytes pass", kE8, 0, {0xE8, 1, 0}, {0xE8, 1, 0}}));

TEST(DeltaFilter, UndoesPerChannelDifferences) {
    Rar3FilterParams p;
    // Two channels: input bytes 0..2 fill positions 0, 2, 4 and bytes 3..5 fill 1, 3, 5. Each
    // output is the channel's previous output minus the input byte, starting from 0, so channel 0
    // gives FF, FE, FD and channel 1 gives FE, FC, FA.
    p.registers[0] = 2;
    EXPECT_EQ(run(Rar3FilterKind::Delta, {1, 1, 1, 2, 2, 2}, p),
              (Bytes{0xFF, 0xFE, 0xFE, 0xFC, 0xFD, 0xFA}));
}

TEST(DeltaFilter, ImpossibleChannelCountsGiveAnUntouchedOutputArea) {
    // Counts of 0 and 1025 are refused, and the block comes back as zeros of its own length, not
    // as the input.
    for (std::uint32_t channels : {0u, 1025u}) {
        Rar3FilterParams p;
        p.registers[0] = channels;
        EXPECT_EQ(run(Rar3FilterKind::Delta, {1, 2, 3}, p), (Bytes{0, 0, 0})) << channels;
    }
}

TEST(RgbFilter, PredictsFromTheLeftAndAddsGreenBack) {
    Rar3FilterParams p;
    p.registers[0] = 3 + 6; // row width of two pixels: no upper row
    // Each channel is stored in turn, two bytes each: red gives 0 - FF = 1, then 1 - FF = 2; green
    // gives 2, then 3; blue gives 3, then 4. Adding green to red and blue yields 3, 2, 5 and 5, 3,
    // 7.
    p.registers[1] = 0;
    EXPECT_EQ(run(Rar3FilterKind::Rgb, {0xFF, 0xFF, 0xFE, 0xFF, 0xFD, 0xFF}, p),
              (Bytes{3, 2, 5, 5, 3, 7}));
}

TEST(RgbFilter, UsesTheUpperRowOnceThereIsOne) {
    // Two pixels a row, two rows; only red is non-zero. The last red value is predicted
    // from left 20, upper 50, upper-left 10: the median choice is the upper one.
    Rar3FilterParams p;
    p.registers[0] = 3 + 6;
    p.registers[1] = 0;
    // Red input bytes are F6, D8, 1E, FB: 0 - F6 = 10 and 10 - D8 = 50 fill the first row. 20 is a
    // predictor of 50 minus 0x1E, and the last is 50 + 5 = 55.
    Bytes in = {0xF6, 0xD8, 0x1E, 0xFB, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(run(Rar3FilterKind::Rgb, in, p), (Bytes{10, 0, 0, 50, 0, 0, 20, 0, 0, 55, 0, 0}));
}

TEST(RgbFilter, BadGeometryGivesAnUntouchedOutputArea) {
    Rar3FilterParams wide;
    wide.registers[0] = 3 + 100;
    EXPECT_EQ(run(Rar3FilterKind::Rgb, {1, 2, 3, 4, 5, 6}, wide), Bytes(6, 0));
    Rar3FilterParams pos;
    pos.registers[0] = 3 + 3;
    // A register 1 of 3 is refused where 0 is accepted above, and again the block comes back
    // zeroed.
    pos.registers[1] = 3;
    EXPECT_EQ(run(Rar3FilterKind::Rgb, {1, 2, 3, 4, 5, 6}, pos), Bytes(6, 0));
}

TEST(AudioFilter, InterleavesChannelsOfPredictedSamples) {
    Rar3FilterParams p;
    // Channel 0 takes input bytes 0..2 at even positions and channel 1 takes bytes 3..5 at odd
    // ones. 0 - 1 = FF and 0 - 2 = FE, and the zero differences after them keep each channel at
    // that value.
    p.registers[0] = 2;
    EXPECT_EQ(run(Rar3FilterKind::Audio, {1, 0, 0, 2, 0, 0}, p),
              (Bytes{0xFF, 0xFE, 0xFF, 0xFE, 0xFF, 0xFE}));
}

TEST(AudioFilter, SilenceStaysSilent) {
    Rar3FilterParams p;
    p.registers[0] = 1;
    Bytes zeros(200, 0);
    EXPECT_EQ(run(Rar3FilterKind::Audio, zeros, p), zeros);
}

// Writes `count` bits of `value` at bit `pos`, least significant bit first.
void putBits(Bytes& data, std::uint32_t pos, std::uint32_t count, std::uint32_t value) {
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t bit = pos + i;
        // The bit is cleared before bit i of value is ORed in, so whatever the byte held there
        // before does not leak into the field.
        data[bit / 8] =
            std::uint8_t((data[bit / 8] & ~(1u << (bit % 8))) | (((value >> i) & 1) << (bit % 8)));
    }
}

std::uint32_t getBits(const Bytes& data, std::uint32_t pos, std::uint32_t count) {
    std::uint32_t v = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        v |= std::uint32_t((data[(pos + i) / 8] >> ((pos + i) % 8)) & 1) << i;
    }
    return v;
}

TEST(ItaniumFilter, RebasesBranchTargetsByBundle) {
    Bytes block(32, 0);
    block[0] = 0x10; // template whose third slot may hold a branch
    // The third 41-bit slot starts after the five template bits and two whole slots: 2 * 41 + 5 =
    // 87.
    const std::uint32_t slot2 = 2 * 41 + 5;
    putBits(block, slot2 + 37, 4, 5); // branch opcode
    putBits(block, slot2 + 13, 20, 0x12345);
    putBits(block, 5 + 37, 4, 5); // a branch in the first slot, which this template skips
    putBits(block, 5 + 13, 20, 0x777);
    Rar3FilterParams p;
    p.fileOffset = 0x20; // the third bundle of the file
    Bytes out = run(Rar3FilterKind::Itanium, block, p);
    // Offset 0x20 over 16-byte bundles is bundle 2, so 0x12345 drops by 2 to 0x12343.
    EXPECT_EQ(getBits(out, slot2 + 13, 20), 0x12343u);
    EXPECT_EQ(getBits(out, 5 + 13, 20), 0x777u);
    EXPECT_EQ(getBits(out, slot2 + 37, 4), 5u);
}

TEST(FilterRecognition, OnlyTheStandardProgramsAreKnown) {
    EXPECT_EQ(recogniseRar3Filter(nullptr, 0), Rar3FilterKind::Unknown);
    Bytes code = {0, 1, 2, 3};
    // 1 ^ 2 ^ 3 is 0, so the first byte equals the XOR of the three after it.
    code[0] = 1 ^ 2 ^ 3; // passes the check byte, matches no known program
    EXPECT_EQ(recogniseRar3Filter(code.data(), code.size()), Rar3FilterKind::Unknown);
    // 52 bytes of 0x11 XOR to 0, which differs from the first byte 0x11, so the check fails.
    Bytes badCheck(53, 0x11);
    EXPECT_EQ(recogniseRar3Filter(badCheck.data(), badCheck.size()), Rar3FilterKind::Unknown);
}

} // namespace
