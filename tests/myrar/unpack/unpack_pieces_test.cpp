// The building blocks every decompressor shares: bit reader, prefix codes, LZ window, CRC32.
#include "myrar/checksum/crc32.h"
#include "myrar/unpack/bit_reader.h"
#include "myrar/unpack/huffman.h"
#include "myrar/unpack/lz_window.h"
#include "myrar/unpack/unpack.h"

#include <gtest/gtest.h>

#include <vector>

using myrar::crc32;
using myrar::Crc32;
using myrar::Status;
using namespace myrar::unpack;

namespace {

// One bit at a time, straight from the polynomial: the reference the fast CRC must equal.
std::uint32_t crc32Bitwise(const std::vector<std::uint8_t>& data) {
    // All ones in, complemented out, and the reflected polynomial applied from the low bit: the
    // standard CRC-32 the fast Crc32 must match.
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::uint8_t byte : data) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
        }
    }
    return ~crc;
}

// Chains from a finished CRC value: the split loop passes the first half's result straight in,
// with 0 for an empty prefix.
std::uint32_t crcGoingOn(std::uint32_t previous, const std::uint8_t* data, std::size_t size) {
    Crc32 crc(previous);
    crc.update(data, size);
    return crc.value();
}

} // namespace

TEST(Crc32, EqualsTheBitwiseCrcAtEveryLengthAndSplit) {
    // The well-known CRC-32 check value of the ASCII digits 1 to 9.
    EXPECT_EQ(crc32(reinterpret_cast<const std::uint8_t*>("123456789"), 9), 0xCBF43926u);
    std::vector<std::uint8_t> data;
    std::uint32_t seed = 12345;
    // A byte is appended only after each pass, so pass `length` sees exactly that many bytes, from
    // the empty input up, and every split, empty halves included, must chain to the whole.
    for (std::size_t length = 0; length <= 67; ++length) {
        const std::uint32_t whole = crc32Bitwise(data);
        EXPECT_EQ(crc32(data.data(), data.size()), whole) << length;
        for (std::size_t split = 0; split <= length; ++split) {
            std::uint32_t first = crcGoingOn(0, data.data(), split);
            ASSERT_EQ(crcGoingOn(first, data.data() + split, length - split), whole)
                << length << " split at " << split;
        }
        seed = seed * 1103515245u + 12345u;
        data.push_back(static_cast<std::uint8_t>(seed >> 16));
    }
}

TEST(BitReader, ReadsMostSignificantBitFirstAndZerosPastTheEnd) {
    const std::uint8_t data[] = {0xA5, 0x3C};
    BitReader in(data, sizeof data);
    // 0xA5 0x3C is 1010 0101 0011 1100: first bit 1, then 010 = 2, then 0101 0011 = 0x53, leaving
    // 1100.
    EXPECT_EQ(in.read(1), 1u);
    EXPECT_EQ(in.read(3), 2u);
    EXPECT_EQ(in.read(8), 0x53u);
    // Peeking pads the last four bits with zeros, 1100 to 0xC000, without consuming them.
    EXPECT_EQ(in.peek16(), 0xC000u);
    EXPECT_FALSE(in.overrun());
    EXPECT_EQ(in.read(4), 0xCu);
    EXPECT_FALSE(in.overrun());
    EXPECT_EQ(in.read(32), 0u);
    EXPECT_TRUE(in.overrun());
    // 48 bits were read from 16, so 32 went past the end: overrun(n) holds when more than n bits
    // went past.
    EXPECT_TRUE(in.overrun(31));
    EXPECT_FALSE(in.overrun(32));
}

TEST(BitReader, AlignsAndReadsWideFieldsAcrossTheFastPath) {
    const std::uint8_t data[] = {0xFF, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC};
    BitReader in(data, sizeof data);
    in.skip(3);
    in.alignToByte();
    EXPECT_EQ(in.bytePosition(), 1u);
    EXPECT_EQ(in.read(32), 0x12345678u);
    EXPECT_EQ(in.read(16), 0x9ABCu);
    EXPECT_EQ(in.read(0), 0u);
    BitReader empty(nullptr, 0);
    EXPECT_EQ(empty.read(7), 0u);
    EXPECT_TRUE(empty.overrun());
}

// Lengths {2, 1, 3, 3} give the canonical codes B=0, A=10, C=110, D=111.
TEST(Huffman, AssignsCanonicalCodesByLengthThenSymbol) {
    const std::uint8_t lengths[] = {2, 1, 3, 3};
    HuffmanDecoder h;
    ASSERT_TRUE(h.build(lengths, 4));
    EXPECT_TRUE(h.complete());
    const std::uint8_t bits[] = {0b01011011, 0b10000000}; // 0 10 110 111 0
    BitReader in(bits, sizeof bits);
    EXPECT_EQ(h.decode(in), 1u);
    EXPECT_EQ(h.decode(in), 0u);
    EXPECT_EQ(h.decode(in), 2u);
    EXPECT_EQ(h.decode(in), 3u);
    EXPECT_EQ(h.decode(in), 1u);
    EXPECT_EQ(in.bitPosition(), 10u);
}

TEST(Huffman, DecodesCodesLongerThanTheLookupTable) {
    // 15 symbols of lengths 1..14, then two of 15: a complete, maximally deep table.
    std::vector<std::uint8_t> lengths;
    for (int b = 1; b <= 15; ++b) {
        lengths.push_back(static_cast<std::uint8_t>(b));
    }
    lengths.push_back(15);
    HuffmanDecoder h;
    ASSERT_TRUE(h.build(lengths.data(), lengths.size()));
    EXPECT_TRUE(h.complete());
    // Symbol 12 (length 13) is twelve ones and a zero; the last symbol is fifteen ones.
    const std::uint8_t bits[] = {0xFF, 0xF0 | 0x07, 0xFF, 0xF0};
    // Canonical order makes each symbol k below 15 k ones and a zero, and symbol 15 fifteen ones;
    // 2^-1 through 2^-15 plus another 2^-15 sum to exactly one.
    BitReader in(bits, sizeof bits);
    EXPECT_EQ(h.decode(in), 12u);
    EXPECT_EQ(in.bitPosition(), 13u);
    // From bit 13, three ones left in byte two, eight in byte three and four in byte four make
    // fifteen, ending at 28.
    EXPECT_EQ(h.decode(in), 15u);
    EXPECT_EQ(in.bitPosition(), 28u);
}

TEST(Huffman, RefusesOverSubscribedAndMarksUnassignedCodes) {
    struct Case {
        std::vector<std::uint8_t> lengths;
        bool builds;
        bool complete;
    };
    // Kraft sums over one (3 × 1/2, 5 × 1/4) or a length over 15 are refused; sums under one build
    // but are incomplete, and only {1, 2, 2} sums to exactly one.
    const Case cases[] = {
        {{1, 1, 1}, false, false},       // three codes of one bit
        {{2, 2, 2, 2, 2}, false, false}, // five of two bits
        {{16, 1}, false, false},         // too long
        {{1}, true, false},              // one code: half the space unused
        {{0, 0, 0}, true, false},        // empty
        {{1, 2, 2}, true, true},
    };
    for (const Case& c : cases) {
        HuffmanDecoder h;
        EXPECT_EQ(h.build(c.lengths.data(), c.lengths.size()), c.builds);
        if (c.builds) {
            EXPECT_EQ(h.complete(), c.complete);
        }
    }
    const std::uint8_t one[] = {1};
    HuffmanDecoder h;
    ASSERT_TRUE(h.build(one, 1));
    const std::uint8_t bits[] = {0x40};
    BitReader in(bits, 1);
    EXPECT_EQ(h.decode(in), 0u);
    // 0x40 gives symbol 0 for its first bit, then meets the unassigned 1, which still consumes its
    // bit.
    EXPECT_EQ(h.decode(in), HuffmanDecoder::kInvalidSymbol);
    EXPECT_EQ(in.bitPosition(), 2u);
}

TEST(LzWindow, CopiesOverlappingMatchesAndRefusesDistancesBeforeTheStart) {
    LzWindow w;
    ASSERT_TRUE(w.init(1));
    EXPECT_EQ(w.size(), LzWindow::kMinSize);
    w.put('a');
    w.put('b');
    // Distance 3 reaches before the two bytes written, and distance 0 is no match.
    EXPECT_FALSE(w.copyMatch(3, 1));
    EXPECT_FALSE(w.copyMatch(0, 1));
    // Each byte comes from two back, including bytes this match itself wrote, so "ab" grows to
    // "abababa".
    EXPECT_TRUE(w.copyMatch(2, 5));
    std::string out;
    w.emit(0, w.position(), [&](const std::uint8_t* d, std::size_t n) { out.append(d, d + n); });
    EXPECT_EQ(out, "abababa");
    EXPECT_FALSE(w.init(LzWindow::kMaxSize + 1));
}

TEST(LzWindow, WrapsAroundTheRing) {
    LzWindow w;
    ASSERT_TRUE(w.init(LzWindow::kMinSize));
    const std::uint64_t n = w.size() - 3;
    for (std::uint64_t i = 0; i < n; ++i) {
        w.put(static_cast<std::uint8_t>(i * 7));
    }
    // Copying from slot 0, the first 3 bytes fill the ring's end and the other 7 land on slots 0
    // to 6, each one already read as a source.
    ASSERT_TRUE(w.copyMatch(n, 10)); // crosses the end of the ring
    std::vector<std::uint8_t> tail(10);
    w.read(n, tail.size(), tail.data());
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(tail[i], static_cast<std::uint8_t>(i * 7));
    }
    std::size_t pieces = 0;
    w.emit(n, n + 10, [&](const std::uint8_t*, std::size_t) { ++pieces; });
    // The wrapped range is handed over in two pieces, before and after the ring's end.
    EXPECT_EQ(pieces, 2u);
    EXPECT_FALSE(w.copyMatch(w.size() + 1, 1));
}

TEST(Dispatcher, MapsVersionsToFamiliesAndRefusesUnknownOnes) {
    EXPECT_EQ(familyOf(15), Family::V15);
    EXPECT_EQ(familyOf(26), Family::V20);
    EXPECT_EQ(familyOf(36), Family::V29);
    EXPECT_EQ(familyOf(70), Family::V50);
    EXPECT_EQ(familyOf(13), Family::None);
    SolidState state;
    std::vector<std::uint8_t> out;
    UnpackInput in;
    in.version = 13;
    EXPECT_EQ(unpackToBuffer(in, state, out), Status::Unsupported);
    in.version = 50;
    // A fresh SolidState holds no earlier entry for a solid one to continue.
    in.solid = true; // nothing to continue
    EXPECT_EQ(unpackToBuffer(in, state, out), Status::Damaged);

    // After a failed entry a solid one cannot continue, but a fresh one starts over.
    const std::uint8_t junk[] = {0xFF, 0xFF, 0xFF};
    in.solid = false;
    in.packed = junk;
    in.packedSize = sizeof junk;
    in.unpackedSize = 10;
    in.dictionarySize = 1 << 17;
    // Only the failure matters here; afterwards a solid entry is refused, but a fresh one
    // succeeds.
    EXPECT_NE(unpackToBuffer(in, state, out), Status::Ok);
    in.solid = true;
    EXPECT_EQ(unpackToBuffer(in, state, out), Status::Damaged);
    in.solid = false;
    in.unpackedSize = 0;
    EXPECT_EQ(unpackToBuffer(in, state, out), Status::Ok);
    EXPECT_TRUE(out.empty());
}
