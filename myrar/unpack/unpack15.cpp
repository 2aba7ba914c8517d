/*
 * Decodes the version 15 RAR format, an adaptive scheme with no transmitted tables. Fixed prefix
 * codes select ranks in self-organising lists of literals, distances and flag bytes. decodeFile
 * drives the loop, and flag bits from readFlags choose literal, longMatch or shortMatch for each
 * step. After a long run of literals, literal mode instead reads literals until an escape. Every
 * step updates running averages and weights that choose the codes for later steps, so updates must
 * happen in exactly the order the stream was built with. Output collects in window_ and reaches
 * the sink in chunks.
 */
#include "myrar/unpack/unpack15.h"

#include <algorithm>
#include <iterator>

namespace myrar::unpack {

namespace {

constexpr std::uint64_t kWindowSize = 0x10000;
constexpr std::uint64_t kFlushChunk = 0x10000;
constexpr std::uint32_t kMaxMatch = 0x200;

// The fixed code tables. Each lists, for code lengths from its first on, the upper limit of
// that length's codes (left-aligned in 16 bits), and the first symbol of each length.
constexpr std::uint16_t kLen1Limits[] = {0x8000, 0xa000, 0xc000, 0xd000, 0xe000, 0xea00,
                                         0xee00, 0xf000, 0xf200, 0xf200, 0xffff};
// firstSymbol is indexed by code length, so entries below the code's first length go unused.
constexpr std::uint16_t kLen1First[] = {0, 0, 0, 2, 3, 5, 7, 11, 16, 20, 24, 32, 32};
constexpr std::uint16_t kLen2Limits[] = {0xa000, 0xc000, 0xd000, 0xe000, 0xea00,
                                         0xee00, 0xf000, 0xf200, 0xf240, 0xffff};
constexpr std::uint16_t kLen2First[] = {0, 0, 0, 0, 5, 7, 9, 13, 18, 22, 26, 34, 36};
constexpr std::uint16_t kHf0Limits[] = {0x8000, 0xc000, 0xe000, 0xf200, 0xf200,
                                        0xf200, 0xf200, 0xf200, 0xffff};
constexpr std::uint16_t kHf0First[] = {0, 0, 0, 0, 0, 8, 16, 24, 33, 33, 33, 33, 33};
constexpr std::uint16_t kHf1Limits[] = {0x2000, 0xc000, 0xe000, 0xf000,
                                        0xf200, 0xf200, 0xf7e0, 0xffff};
constexpr std::uint16_t kHf1First[] = {0, 0, 0, 0, 0, 0, 4, 44, 60, 76, 80, 80, 127};
constexpr std::uint16_t kHf2Limits[] = {0x1000, 0x2400, 0x8000, 0xc000,
                                        0xfa00, 0xffff, 0xffff, 0xffff};
constexpr std::uint16_t kHf2First[] = {0, 0, 0, 0, 0, 0, 2, 7, 53, 117, 233, 0, 0};
constexpr std::uint16_t kHf3Limits[] = {0x0800, 0x2400, 0xee00, 0xfe80, 0xffff, 0xffff, 0xffff};
constexpr std::uint16_t kHf3First[] = {0, 0, 0, 0, 0, 0, 0, 2, 16, 218, 251, 0, 0};
constexpr std::uint16_t kHf4Limits[] = {0xff00, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff};
constexpr std::uint16_t kHf4First[] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 255, 0, 0, 0};

// The first number is the shortest code length, and each limit passed adds one bit. Every limit
// list ends in 0xffff, above any value masked to 0xfff0, so the walk in decodeFixed always stops
// inside the list.
constexpr Unpack15::FixedCode kLen1{2, kLen1Limits, kLen1First};
constexpr Unpack15::FixedCode kLen2{3, kLen2Limits, kLen2First};
constexpr Unpack15::FixedCode kHf0{4, kHf0Limits, kHf0First};
constexpr Unpack15::FixedCode kHf1{5, kHf1Limits, kHf1First};
constexpr Unpack15::FixedCode kHf2{5, kHf2Limits, kHf2First};
constexpr Unpack15::FixedCode kHf3{6, kHf3Limits, kHf3First};
constexpr Unpack15::FixedCode kHf4{8, kHf4Limits, kHf4First};

// The short match codes: for each length index, its code bits (left-aligned in a byte) and
// their count. The entry whose count is kVariableLength has 3 bits, or 4 once toggled.
constexpr unsigned kShortCodes = 15;
constexpr unsigned kVariableLength = 0;
constexpr std::uint8_t kShortLen1[kShortCodes] = {
    1, kVariableLength, 4, 4, 5, 6, 7, 8, 8, 4, 4, 5, 6, 6, 4};
constexpr std::uint8_t kShortBits1[kShortCodes] = {0x00, 0xa0, 0xd0, 0xe0, 0xf0, 0xf8, 0xfc, 0xfe,
                                                   0xff, 0xc0, 0x80, 0x90, 0x98, 0x9c, 0xb0};
constexpr std::uint8_t kShortLen2[kShortCodes] = {2, 3, 3, kVariableLength, 4, 4, 5, 6, 6, 4, 4, 5,
                                                  6, 6, 4};
constexpr std::uint8_t kShortBits2[kShortCodes] = {0x00, 0x40, 0x60, 0xa0, 0xd0, 0xe0, 0xf0, 0xf8,
                                                   0xfc, 0xc0, 0x80, 0x90, 0x98, 0x9c, 0xb0};

// Short match indexes with a meaning of their own.
constexpr unsigned kShortRepeatLast = 9;
constexpr unsigned kShortLongForm = 14; // 10..13 stand for a remembered distance
constexpr unsigned kShortToggle = 10;   // with a decoded length of 0x101
constexpr unsigned kShortLiteralLimit = 9;

} // namespace

Status Unpack15::unpack(const UnpackInput& input, const OutputSink& sink) {
    // The window and every adaptive list are rebuilt for a non-solid entry, on the first call, and
    // after a failed call.
    if (!input.solid || !started_) {
        if (!window_.init(kWindowSize + kFlushChunk + kMaxMatch)) {
            return Status::TooLarge;
        }
        resetStream();
        started_ = true;
    }
    // The flag stream and its modes start over with each entry; the lists and averages
    // carry on through a solid stream.
    flagsLeft_ = 0;
    flagBits_ = 0;
    literalMode_ = false;
    repeatCount_ = 0;
    in_ = BitReader(input.packed, input.packedSize);
    // fileEnd_ and written_ are absolute window positions, so a solid entry continues where the
    // previous one ended.
    fileEnd_ = window_.position() + input.unpackedSize;
    written_ = window_.position();
    sink_ = &sink;
    Status status = decodeFile();
    sink_ = nullptr;
    if (status != Status::Ok) {
        // Makes the next call rebuild the window and lists even if it is solid.
        started_ = false;
    }
    return status;
}

void Unpack15::resetStream() {
    avgLongPlace_ = avgShortLength_ = avgLongLength_ = avgLongLength3_ = 0;
    literalRun_ = buf60_ = 0;
    // Starting values of the averages that choose the fixed codes. Literals begin on kHf1, since
    // 0x3500 lies between 0x0dff and 0x35ff.
    avgLiteralPlace_ = 0x3500;
    maxDist3_ = 0x2001;
    literalWeight_ = matchWeight_ = 0x80;
    std::fill(std::begin(oldDist_), std::end(oldDist_), 0);
    oldDistPos_ = 0;
    lastDist_ = lastLength_ = 0;
    resetLists();
}

void Unpack15::resetLists() {
    for (unsigned i = 0; i < 256; ++i) {
        // List entries pack a symbol in the high byte and a use count in the low byte. Literals
        // and long distances start with symbol i at place i. Flag codes start in descending order
        // from place 1, which holds 0xFF. shortDist_ holds plain values without a count.
        literals_[i] = longDist_[i] = static_cast<std::uint16_t>(i << 8);
        shortDist_[i] = static_cast<std::uint16_t>(i);
        flagCodes_[i] = static_cast<std::uint16_t>(((0u - i) & 0xff) << 8);
    }
    std::fill(std::begin(literalRanks_), std::end(literalRanks_), 0);
    std::fill(std::begin(longDistRanks_), std::end(longDistRanks_), 0);
    std::fill(std::begin(flagRanks_), std::end(flagRanks_), 0);
    // Only the long-distance list starts with grouped counts; the other lists start with every
    // count at 0.
    rescale(longDist_, longDistRanks_);
}

// Sets the use counts of a list to its eight groups of 32 and starts the ranks over.
void Unpack15::rescale(std::uint16_t* list, std::uint16_t* rankCount) {
    // The first 32 places get count 7 and the next 32 count 6, down to 0 for the last 32.
    // rankCount[c] then becomes the first place of group c (rankCount[6] = 32, rankCount[7] = 0).
    // The first use of a group-c entry therefore swaps it to that group's head.
    for (int group = 7; group >= 0; --group) {
        for (int j = 0; j < 32; ++j, ++list) {
            *list = static_cast<std::uint16_t>((*list & ~0xff) | group);
        }
    }
    std::fill(rankCount, rankCount + 256, 0);
    for (int group = 6; group >= 0; --group) {
        rankCount[group] = static_cast<std::uint16_t>((7 - group) * 32);
    }
}

unsigned Unpack15::decodeFixed(const FixedCode& code) {
    // Walks the limits until bits falls below one, adding one bit of length per step, and returns
    // the rank within that length plus the length's first symbol. Example with kLen1: bits 0x9000
    // pass 0x8000 and stop at 0xa000, so 3 bits are used and the symbol is ((0x9000 - 0x8000) >>
    // 13) + 2 = 2.
    std::uint32_t bits = in_.peek16() & 0xfff0;
    unsigned length = code.firstLength;
    unsigned i = 0;
    while (code.limits[i] <= bits) {
        ++i;
        ++length;
    }
    in_.skip(length);
    std::uint32_t base = i ? code.limits[i - 1] : 0;
    return ((bits - base) >> (16 - length)) + code.firstSymbol[length];
}

bool Unpack15::readFlags() {
    unsigned place = decodeFixed(kHf2);
    // A place outside the 256-entry list counts as damaged input.
    if (place >= 256) {
        return false;
    }
    std::uint32_t flags;
    unsigned newPlace;
    for (;;) {
        // The flag byte is the entry's high byte. Its count rises by one, and the entry swaps with
        // the one at place flagRanks_[old count], which then advances. A count that wraps past
        // 0xff rescales the list and retries.
        flags = flagCodes_[place];
        flagBits_ = flags >> 8;
        newPlace = flagRanks_[flags++ & 0xff]++ & 0xff;
        if ((flags & 0xff) != 0) {
            break;
        }
        rescale(flagCodes_, flagRanks_);
    }
    flagCodes_[place] = flagCodes_[newPlace];
    flagCodes_[newPlace] = static_cast<std::uint16_t>(flags);
    return true;
}

// The four-slot ring holds recent distances for short indexes 10 to 13; oldDistPos_ is the next
// slot to write.
void Unpack15::remember(std::uint32_t distance, std::uint32_t length) {
    oldDist_[oldDistPos_++] = distance;
    oldDistPos_ &= 3;
    lastLength_ = length;
    lastDist_ = distance;
}

bool Unpack15::copy(std::uint32_t distance, std::uint32_t length) {
    // Lengths are cut to the bytes still owed to this entry: with 3 left, a match of 10 copies 3.
    std::uint64_t room = fileEnd_ - window_.position();
    return window_.copyMatch(distance,
                             static_cast<std::uint32_t>(std::min<std::uint64_t>(length, room)));
}

bool Unpack15::shortMatch() {
    literalRun_ = 0;
    std::uint32_t bits = in_.peek16();
    // Once two repeat codes (index 9) have come with no other short code between them, one bit
    // decides. A 1 repeats the last match yet again. A 0 is dropped, and a normal short code
    // follows in the remaining bits.
    if (repeatCount_ == 2) {
        in_.skip(1);
        if (bits >= 0x8000) {
            return copy(lastDist_, lastLength_);
        }
        bits <<= 1;
        repeatCount_ = 0;
    }
    bits = (bits >> 8) & 0xff;
    // The second set of codes is used once the running average of short-match indexes reaches 37.
    const bool second = avgShortLength_ >= 37;
    const std::uint8_t* lens = second ? kShortLen2 : kShortLen1;
    const std::uint8_t* codes = second ? kShortBits2 : kShortBits1;
    unsigned index = 0;
    unsigned codeLength = 0;
    for (; index < kShortCodes; ++index) {
        // A code matches when its top codeLength bits equal the input's. The variable entry is 3
        // bits long, or 4 while buf60_ is 1.
        codeLength = lens[index] == kVariableLength ? buf60_ + 3 : lens[index];
        std::uint32_t mask = ~(0xffu >> codeLength) & 0xff;
        if (((bits ^ codes[index]) & mask) == 0) {
            break;
        }
    }
    if (index == kShortCodes) {
        return false; // the codes are complete: only damaged state gets here
    }
    in_.skip(codeLength);

    if (index >= kShortLiteralLimit) {
        if (index == kShortRepeatLast) {
            ++repeatCount_;
            return copy(lastDist_, lastLength_);
        }
        if (index == kShortLongForm) {
            repeatCount_ = 0;
            std::uint32_t length = decodeFixed(kLen2) + 5;
            // The next 15 bits are the low bits of a distance from 0x8000 to 0xFFFF. This match
            // sets the last match but does not enter the ring.
            std::uint32_t distance = (in_.peek16() >> 1) | 0x8000;
            in_.skip(15);
            lastLength_ = length;
            lastDist_ = distance;
            return copy(distance, length);
        }
        repeatCount_ = 0;
        // Index 10 takes the newest ring entry and 13 the oldest. With oldDistPos_ 2, index 10
        // reads slot 1 and index 13 reads slot 2.
        std::uint32_t distance = oldDist_[(oldDistPos_ - (index - kShortRepeatLast)) & 3];
        std::uint32_t length = decodeFixed(kLen1) + 2;
        // The toggle produces no output and leaves the ring and the last match untouched.
        if (length == 0x101 && index == kShortToggle) {
            buf60_ ^= 1;
            return true;
        }
        // Far distances lengthen the match: +1 past 256, and +1 more from maxDist3_ on. For
        // example, distance 300 with decoded length 5 copies 6.
        if (distance > 256) {
            ++length;
        }
        if (distance >= maxDist3_) {
            ++length;
        }
        remember(distance, length);
        return copy(distance, length);
    }

    repeatCount_ = 0;
    avgShortLength_ += index;
    avgShortLength_ -= avgShortLength_ >> 4;
    // Each use of a short distance moves it one place toward the front of its list. The stored
    // value is the distance minus 1, so value 0 means distance 1.
    unsigned place = decodeFixed(kHf2) & 0xff;
    std::uint32_t distance = shortDist_[place];
    if (place > 0) {
        shortDist_[place] = shortDist_[place - 1];
        shortDist_[place - 1] = static_cast<std::uint16_t>(distance);
    }
    // Indexes 0 to 8 encode lengths 2 to 10.
    std::uint32_t length = index + 2;
    ++distance;
    oldDist_[oldDistPos_++] = distance;
    oldDistPos_ &= 3;
    lastLength_ = length;
    lastDist_ = distance;
    return copy(distance, length);
}

bool Unpack15::longMatch() {
    literalRun_ = 0;
    // Each long match raises its weight by 16; past 0xff, that weight resets to 0x90 and the
    // literal weight halves. decodeFile compares the two weights to read flag bits.
    matchWeight_ += 16;
    if (matchWeight_ > 0xff) {
        matchWeight_ = 0x90;
        literalWeight_ >>= 1;
    }
    std::uint32_t oldAvgLength = avgLongLength_;
    std::uint32_t length;
    std::uint32_t bits = in_.peek16();
    // Higher average lengths switch to the fixed length codes. Otherwise a zero top byte makes the
    // whole 16 bits the length, and anything else is unary: the count of leading zeros, with the 1
    // after them consumed too. Example: 0x2000 gives length 2 and uses 3 bits.
    if (avgLongLength_ >= 122) {
        length = decodeFixed(kLen2);
    } else if (avgLongLength_ >= 64) {
        length = decodeFixed(kLen1);
    } else if (bits < 0x100) {
        length = bits;
        in_.skip(16);
    } else {
        for (length = 0; ((bits << length) & 0x8000) == 0; ++length) {
        }
        in_.skip(length + 1);
    }
    avgLongLength_ += length;
    avgLongLength_ -= avgLongLength_ >> 5;

    unsigned place;
    // The place code is chosen the same way by its own average, with kHf2 for the largest
    // averages.
    if (avgLongPlace_ > 0x28ff) {
        place = decodeFixed(kHf2);
    } else if (avgLongPlace_ > 0x6ff) {
        place = decodeFixed(kHf1);
    } else {
        place = decodeFixed(kHf0);
    }
    avgLongPlace_ += place;
    avgLongPlace_ -= avgLongPlace_ >> 8;

    std::uint32_t distance;
    unsigned newPlace;
    for (;;) {
        // Same count-and-swap as in readFlags, on the long-distance list.
        distance = longDist_[place & 0xff];
        newPlace = longDistRanks_[distance++ & 0xff]++ & 0xff;
        if ((distance & 0xff) != 0) {
            break;
        }
        rescale(longDist_, longDistRanks_);
    }
    longDist_[place & 0xff] = longDist_[newPlace];
    longDist_[newPlace] = static_cast<std::uint16_t>(distance);
    // The list entry gives the high byte, and 7 more input bits follow. High byte 0x03 with next
    // bits 0xA4 gives 0x3A4 >> 1 = 0x1D2, so these distances stay below 0x8000.
    distance = ((distance & 0xff00) | (in_.peek16() >> 8)) >> 1;
    in_.skip(7);

    std::uint32_t oldAvgLength3 = avgLongLength3_;
    // A raw length of 0 with a distance up to maxDist3_ pushes this average up. Other lengths
    // except 1 and 4 pull it down by one, never below 0.
    if (length != 1 && length != 4) {
        if (length == 0 && distance <= maxDist3_) {
            ++avgLongLength3_;
            avgLongLength3_ -= avgLongLength3_ >> 8;
        } else if (avgLongLength3_ > 0) {
            --avgLongLength3_;
        }
    }
    length += 3;
    if (distance >= maxDist3_) {
        ++length;
    }
    if (distance <= 256) {
        length += 8;
    }
    // maxDist3_ is recomputed from the averages as they were before this match and affects only
    // later matches. This match already used the old threshold.
    if (oldAvgLength3 > 0xb0 || (avgLiteralPlace_ >= 0x2a00 && oldAvgLength < 0x40)) {
        maxDist3_ = 0x7f00;
    } else {
        maxDist3_ = 0x2001;
    }
    remember(distance, length);
    return copy(distance, length);
}

bool Unpack15::literal() {
    // The bits are peeked before the code is read, because literal mode's escape test looks at
    // them.
    std::uint32_t bits = in_.peek16();
    unsigned place;
    if (avgLiteralPlace_ > 0x75ff) {
        place = decodeFixed(kHf4);
    } else if (avgLiteralPlace_ > 0x5dff) {
        place = decodeFixed(kHf3);
    } else if (avgLiteralPlace_ > 0x35ff) {
        place = decodeFixed(kHf2);
    } else if (avgLiteralPlace_ > 0x0dff) {
        place = decodeFixed(kHf1);
    } else {
        place = decodeFixed(kHf0);
    }
    place &= 0xff;
    if (literalMode_) {
        // In literal mode, place 0 is an escape only when the peeked bits had their top four bits
        // clear. Otherwise it becomes 0x100, which the decrement below turns into rank 0xff.
        if (place == 0 && bits > 0xfff) {
            place = 0x100;
        }
        if (place == 0) {
            // Rank 0 in literal mode escapes: leave the mode, or a short match follows.
            bits = in_.peek16();
            in_.skip(1);
            if (bits & 0x8000) {
                literalRun_ = 0;
                literalMode_ = false;
                return true;
            }
            // A second bit picks length 4 or 3. The distance is a kHf2 value followed by 5 low
            // bits, and this match updates neither the ring nor the last match.
            std::uint32_t length = (bits & 0x4000) ? 4 : 3;
            in_.skip(1);
            std::uint32_t distance = decodeFixed(kHf2);
            distance = (distance << 5) | (in_.peek16() >> 11);
            in_.skip(5);
            return copy(distance, length);
        }
        // Ranks in literal mode shift down by one because rank 0 went to the escape.
        --place;
    } else if (literalRun_++ >= 16 && flagsLeft_ == 0) {
        literalMode_ = true;
    }
    avgLiteralPlace_ += place;
    avgLiteralPlace_ -= avgLiteralPlace_ >> 8;
    literalWeight_ += 16;
    if (literalWeight_ > 0xff) {
        literalWeight_ = 0x90;
        matchWeight_ >>= 1;
    }
    // The output byte is the entry's high byte, taken before the count update below.
    window_.put(static_cast<std::uint8_t>(literals_[place] >> 8));

    std::uint32_t current;
    unsigned newPlace;
    for (;;) {
        current = literals_[place];
        newPlace = literalRanks_[current++ & 0xff]++ & 0xff;
        // Literal counts may not exceed 0xa1: going past it rescales the list and retries.
        if ((current & 0xff) <= 0xa1) {
            break;
        }
        rescale(literals_, literalRanks_);
    }
    literals_[place] = literals_[newPlace];
    literals_[newPlace] = static_cast<std::uint16_t>(current);
    return true;
}

Status Unpack15::decodeFile() {
    // The first flag byte is read only if the entry has output to produce. flagsLeft_ starts at 8
    // because the loop decrements before using a bit.
    if (window_.position() < fileEnd_) {
        if (!readFlags()) {
            return Status::Damaged;
        }
        flagsLeft_ = 8;
    }
    while (window_.position() < fileEnd_) {
        if (in_.overrun()) {
            return Status::Truncated;
        }
        // The unflushed part is handed on once a full chunk has built up. This is checked before
        // each step, so at most one step's output can exceed the chunk.
        if (window_.position() - written_ >= kFlushChunk) {
            window_.emit(written_, window_.position(), *sink_);
            written_ = window_.position();
        }
        bool ok;
        if (literalMode_) {
            ok = literal();
        } else {
            if (--flagsLeft_ < 0) {
                if (!readFlags()) {
                    return Status::Damaged;
                }
                // A new flag byte starts at 7 remaining because one of its bits is used at once.
                flagsLeft_ = 7;
            }
            // Flag bit 1 gives long match or literal, whichever has the larger weight; bits 01
            // give the other one, and 00 a short match.
            if (flagBits_ & 0x80) {
                flagBits_ <<= 1;
                ok = matchWeight_ > literalWeight_ ? longMatch() : literal();
            } else {
                flagBits_ <<= 1;
                if (--flagsLeft_ < 0) {
                    if (!readFlags()) {
                        return Status::Damaged;
                    }
                    flagsLeft_ = 7;
                }
                if (flagBits_ & 0x80) {
                    flagBits_ <<= 1;
                    ok = matchWeight_ > literalWeight_ ? literal() : longMatch();
                } else {
                    flagBits_ <<= 1;
                    ok = shortMatch();
                }
            }
        }
        if (!ok) {
            return Status::Damaged;
        }
    }
    // Input read past its end fails the entry even when all output was produced.
    if (in_.overrun()) {
        return Status::Truncated;
    }
    // The final emit never goes past the entry's end.
    std::uint64_t end = std::min(window_.position(), fileEnd_);
    window_.emit(written_, end, *sink_);
    written_ = end;
    return Status::Ok;
}

} // namespace myrar::unpack
