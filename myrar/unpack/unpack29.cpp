/*
 * Decodes RAR 3.x data, where LZ blocks with four prefix codes and text-model (PPM) blocks can
 * alternate in one stream, along with filter records whose transforms are applied to output blocks
 * before they reach the sink. unpack fixes the entry's bounds as absolute window positions, and
 * decodeFile runs decodeLz or decodePpm in steps bounded by limit_ so that unwritten data stays
 * within the window less two margins. flush hands bytes on, running each pending filter once its
 * block is fully decoded. Tables, distance history, filter definitions and the text model carry
 * across solid entries until resetStream clears them. Errors pass through fail, which keeps the
 * first.
 */
#include "myrar/unpack/unpack29.h"

#include <algorithm>
#include <cstring>

namespace myrar::unpack {
namespace {

// Length and distance slots of the LZ codes.
const std::uint8_t kLengthBase[28] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  10,  12,  14,  16,  20,
                                      24, 28, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224};
// decodeLz adds 3 to a match length and 2 to a repeat length on top of these bases and extra bits.
const std::uint8_t kLengthBits[28] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2,
                                      2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5};
const std::uint8_t kShortDistBase[8] = {0, 4, 8, 16, 32, 64, 128, 192};
const std::uint8_t kShortDistBits[8] = {2, 2, 3, 4, 5, 6, 6, 6};
// How many distance slots have 0, 1, 2, ... extra bits.
const std::uint8_t kDistSlotsPerBits[19] = {4, 2, 2, 2, 2, 2, 2,  2, 2, 2,
                                            2, 2, 2, 2, 2, 2, 14, 0, 12};

// Walks the per-bit counts: four 0-bit slots give bases 0..3, then 4, 6 (1 bit), 8, 12 (2 bits),
// 16, 24, 32, 48, ...; fourteen 16-bit and twelve 18-bit slots bring the total to 60.
struct DistanceSlots {
    std::uint32_t base[60];
    std::uint8_t bits[60];
    DistanceSlots() {
        std::uint32_t dist = 0;
        int slot = 0;
        for (int b = 0; b < 19; ++b) {
            for (int j = 0; j < kDistSlotsPerBits[b]; ++j, ++slot, dist += 1u << b) {
                base[slot] = dist;
                bits[slot] = static_cast<std::uint8_t>(b);
            }
        }
    }
};
// Built once at static initialisation.
const DistanceSlots kDist;

// Main code symbols.
constexpr std::uint32_t kSymEndOfBlock = 256;
constexpr std::uint32_t kSymFilter = 257;
constexpr std::uint32_t kSymRepeatLast = 258;
constexpr std::uint32_t kSymOldDist = 259;   // 259-262: one of the four last distances
constexpr std::uint32_t kSymShortDist = 263; // 263-270: length 2 at a short distance
constexpr std::uint32_t kSymMatch = 271;     // 271-298: length slot, then a distance

// Distances from this slot on send their lowest four bits with the low-distance code.
constexpr std::uint32_t kFirstLowDistSlot = 10;
// Low-distance symbol 16 reuses the last low part for this match and the next 15 high-slot
// matches.
constexpr std::uint32_t kLowDistRepeat = 16;
constexpr std::uint32_t kLowDistRepeatCount = 16;
// Each threshold a distance reaches adds one byte to an LZ match length.
constexpr std::uint32_t kLongDistance1 = 0x2000;
constexpr std::uint32_t kLongDistance2 = 0x40000;

// Table header bits.
constexpr std::uint32_t kTablePpmFlag = 0x8000;
constexpr std::uint32_t kTableKeepOld = 0x4000;
// In the level lengths 15 is an escape: next 4 bits 0 means a real 15, otherwise that value + 2
// zeros.
constexpr std::uint32_t kLevelRunMark = 15;

// Text-model escapes (after the escape symbol).
constexpr int kPpmBackToLz = 0;
// Second symbol after the text-model escape: 0 back to LZ, 2 end of file, 3 filter, 4 match, 5
// run.
constexpr int kPpmEndOfFile = 2;
constexpr int kPpmFilter = 3;
constexpr int kPpmMatch = 4;
constexpr int kPpmRun = 5;

// Filter record flags.
constexpr std::uint32_t kFilterHasIndex = 0x80;
// With this flag the block start read from the record is 258 further on.
constexpr std::uint32_t kFilterStartBias = 0x40;
constexpr std::uint32_t kFilterHasLength = 0x20;
constexpr std::uint32_t kFilterHasRegisters = 0x10;
constexpr std::uint32_t kFilterStartBiasValue = 258;
// Caps both the number of filter definitions and of filters awaiting their blocks.
constexpr std::size_t kMaxFilters = 8192;
// A filter program must be shorter than 64 KiB.
constexpr std::uint32_t kMaxFilterCode = 0x10000;

// Room kept free at the head of the window: more than the longest single copy.
constexpr std::uint32_t kWindowMargin = 0x1000;
// Past its end the data reads as zeros; the text model's decoder reads a few bytes ahead.
constexpr std::size_t kOverrunSlackBits = 32 * 8;

// A number in the filter record: 4, 8, 16 or 32 bits after a 2-bit tag.
std::uint32_t readFilterNumber(BitReader& in) {
    // The top two bits pick the width. Tag 00 gives the 4 bits after it (6 bits used); tag 01
    // gives 8 bits (10 used), or when the first four of those are zero, the next 8 bits ORed into
    // 0xFFFFFF00 (14 used); 10 and 11 give 16 and 32 bits.
    std::uint32_t v = in.peek16();
    switch (v & 0xC000) {
    case 0:
        in.skip(6);
        return (v >> 10) & 0xF;
    case 0x4000:
        if ((v & 0x3C00) == 0) {
            in.skip(14);
            return 0xFFFFFF00u | ((v >> 2) & 0xFF);
        }
        in.skip(10);
        return (v >> 6) & 0xFF;
    case 0x8000:
        in.skip(2);
        return in.read(16);
    default: {
        in.skip(2);
        std::uint32_t hi = in.read(16);
        return (hi << 16) | in.read(16);
    }
    }
}

} // namespace

// Clears everything a solid stream carries, including the text model, filter definitions and the
// distance history; the escape symbol restarts at 2.
void Unpack29::resetStream() {
    window_.reset();
    written_ = 0;
    tablesRead_ = false;
    std::memset(oldTable_, 0, sizeof(oldTable_));
    std::memset(oldDist_, 0, sizeof(oldDist_));
    lastLength_ = 0;
    prevLowDist_ = 0;
    lowDistRepeats_ = 0;
    ppmEscape_ = 2;
    block_ = Block::Lz;
    ppm_.forget();
    filterDefs_.clear();
    lastFilter_ = 0;
    pending_.clear();
}

// The window is allocated once at kWindowSize and kept across entries; only a non-solid entry
// resets stream state.
Status Unpack29::unpack(const UnpackInput& input, const OutputSink& sink) {
    if (!window_.allocated() && !window_.init(kWindowSize)) {
        return Status::TooLarge;
    }
    if (!input.solid) {
        resetStream();
    }
    // An empty entry reads no bits and leaves solid state as it was.
    if (input.unpackedSize == 0) {
        return Status::Ok;
    }
    if (input.packedSize == 0) {
        return Status::Truncated;
    }
    bits_ = BitReader(input.packed, input.packedSize);
    out_ = &sink;
    error_ = Status::Ok;
    // Output positions are absolute in the window; fileStart_ marks this entry's first byte.
    fileStart_ = written_ = window_.position();
    fileSize_ = input.unpackedSize;
    fileWritten_ = 0;
    pending_.clear();
    Status status = decodeFile(input.solid);
    out_ = nullptr;
    return status;
}

Status Unpack29::decodeFile(bool solid) {
    // Tables come first for a non-solid entry, or when the previous entry ended with the new-table
    // flag.
    if ((!solid || !tablesRead_) && !readTables()) {
        return error_ != Status::Ok ? error_ : Status::Damaged;
    }
    const std::uint64_t end = fileStart_ + fileSize_;
    for (;;) {
        // If unwritten data nears the window's size, flush; if it still does, a filter block is
        // holding output back and can never finish.
        if (window_.position() - written_ > kWindowSize - 2 * kWindowMargin) {
            flush(false);
            if (window_.position() - written_ > kWindowSize - 2 * kWindowMargin) {
                return Status::Damaged; // a filter block that never completes
            }
        }
        // All of the entry's bytes are decoded; only a possible end marker remains to consume.
        if (window_.position() >= end) {
            tryEndMarker();
            break;
        }
        // Each step stops at the entry's end or before decoding would reach bytes not yet handed
        // on.
        limit_ = std::min(end, written_ + kWindowSize - 2 * kWindowMargin);
        Stop stop = block_ == Block::Ppm ? decodePpm() : decodeLz();
        if (stop == Stop::EndOfFile) {
            break;
        }
        if (stop == Stop::Error) {
            return error_ != Status::Ok ? error_ : Status::Damaged;
        }
    }
    flush(true);
    // Reaching the end-of-file mark before the entry's size counts as truncation.
    return fileWritten_ < fileSize_ ? Status::Truncated : Status::Ok;
}

Unpack29::Stop Unpack29::fail(Status why) {
    if (error_ == Status::Ok) {
        error_ = why;
    }
    return Stop::Error;
}

bool Unpack29::readTables() {
    // Tables start on a byte boundary; the top header bit switches to the text model, which gets
    // the current escape symbol.
    bits_.alignToByte();
    std::uint32_t head = bits_.peek16();
    if (head & kTablePpmFlag) {
        block_ = Block::Ppm;
        if (!ppm_.startBlock(ppmInput_, ppmEscape_)) {
            block_ = Block::Lz;
            return false;
        }
        return true;
    }
    block_ = Block::Lz;
    // The low-distance repeat state belongs to one LZ table and restarts with each.
    prevLowDist_ = 0;
    lowDistRepeats_ = 0;
    if (!(head & kTableKeepOld)) {
        std::memset(oldTable_, 0, sizeof(oldTable_));
    }
    bits_.skip(2);

    std::uint8_t levelLengths[kLevelCodes];
    // For example, 15 followed by 3 writes five zero lengths; 15 followed by 0 writes the length
    // 15.
    for (int i = 0; i < kLevelCodes;) {
        std::uint32_t length = bits_.read(4);
        if (length != kLevelRunMark) {
            levelLengths[i++] = static_cast<std::uint8_t>(length);
            continue;
        }
        std::uint32_t zeros = bits_.read(4);
        if (zeros == 0) {
            levelLengths[i++] = kLevelRunMark;
            continue;
        }
        for (zeros += 2; zeros > 0 && i < kLevelCodes; --zeros) {
            levelLengths[i++] = 0;
        }
    }
    HuffmanDecoder levels;
    if (!levels.build(levelLengths, kLevelCodes)) {
        return false;
    }

    std::uint8_t table[kTableSize];
    for (int i = 0; i < kTableSize;) {
        if (bits_.overrun(kOverrunSlackBits)) {
            return false;
        }
        std::uint32_t n = levels.decode(bits_);
        if (n >= kLevelCodes) {
            return false;
        }
        if (n < 16) {
            // Symbols below 16 are differences mod 16 to the old length at the same position.
            table[i] = static_cast<std::uint8_t>((n + oldTable_[i]) & 0xF);
            ++i;
        } else if (n < 18) {
            // Code 16 repeats the previous length 3..10 times and 17 repeats it 11..138 times; 18
            // and above write zeros in the same counts.
            std::uint32_t count = n == 16 ? bits_.read(3) + 3 : bits_.read(7) + 11;
            if (i == 0) {
                return false;
            }
            for (; count > 0 && i < kTableSize; --count, ++i) {
                table[i] = table[i - 1];
            }
        } else {
            std::uint32_t count = n == 18 ? bits_.read(3) + 3 : bits_.read(7) + 11;
            for (; count > 0 && i < kTableSize; --count) {
                table[i++] = 0;
            }
        }
    }
    tablesRead_ = true;
    if (bits_.overrun()) {
        return false;
    }
    // One length table feeds four decoders in turn: main, distance, low-distance and
    // repeat-length; oldTable_ changes only when all four build.
    if (!mainCode_.build(table, kMainCodes) || !distCode_.build(table + kMainCodes, kDistCodes) ||
        !lowDistCode_.build(table + kMainCodes + kDistCodes, kLowDistCodes) ||
        !repLenCode_.build(table + kMainCodes + kDistCodes + kLowDistCodes, kRepLenCodes)) {
        return false;
    }
    std::memcpy(oldTable_, table, sizeof(oldTable_));
    return true;
}

bool Unpack29::readEndOfBlock(bool& endOfFile) {
    // After an end-of-block symbol, a set top bit means new tables follow now and the block goes
    // on. A clear top bit ends the entry, and the next bit tells whether the next entry starts
    // with tables.
    std::uint32_t head = bits_.peek16();
    bool newTable;
    endOfFile = false;
    if (head & 0x8000) {
        newTable = true;
        bits_.skip(1);
    } else {
        endOfFile = true;
        newTable = (head & 0x4000) != 0;
        bits_.skip(2);
    }
    // tablesRead_ false makes decodeFile read tables at the next solid entry's start.
    tablesRead_ = !newTable;
    if (endOfFile) {
        return true;
    }
    return !newTable || readTables();
}

// The entry's bytes are all there; what may still follow is the stream's end-of-file mark,
// which a solid stream needs consumed (it tells whether the next entry brings new tables,
// and the text model must see its symbols).
void Unpack29::tryEndMarker() {
    // Up to four rounds, since an LZ block end with new tables or a text-model return to LZ can
    // come before the real end mark.
    for (int round = 0; round < 4; ++round) {
        if (bits_.overrun()) {
            return;
        }
        if (block_ == Block::Lz) {
            std::size_t at = bits_.bitPosition();
            if (mainCode_.decode(bits_) != kSymEndOfBlock) {
                // Anything other than end-of-block is put back for the next entry.
                bits_.setBitPosition(at);
                return;
            }
            bool endOfFile = false;
            if (!readEndOfBlock(endOfFile) || endOfFile) {
                return;
            }
            continue;
        }
        // In the text model the symbols taken here are not put back.
        int ch = ppm_.decodeSymbol();
        if (ch != ppmEscape_) {
            return;
        }
        int next = ppm_.decodeSymbol();
        if (next != kPpmBackToLz || !readTables()) {
            return;
        }
    }
}

// Newest distance first; the oldest of the four drops out.
void Unpack29::insertOldDist(std::uint32_t distance) {
    oldDist_[3] = oldDist_[2];
    oldDist_[2] = oldDist_[1];
    oldDist_[1] = oldDist_[0];
    oldDist_[0] = distance;
}

bool Unpack29::copyMatch(std::uint32_t length, std::uint32_t distance) {
    return window_.copyMatch(distance, length);
}

Unpack29::Stop Unpack29::decodeLz() {
    // Runs only to limit_; decodeFile calls it again after flushing.
    while (window_.position() < limit_) {
        if (bits_.overrun(kOverrunSlackBits)) {
            return fail(Status::Truncated);
        }
        std::uint32_t n = mainCode_.decode(bits_);
        if (n < kSymEndOfBlock) {
            window_.put(static_cast<std::uint8_t>(n));
            continue;
        }
        if (n >= kSymMatch) {
            n -= kSymMatch;
            if (n >= 28) {
                return fail(Status::Damaged);
            }
            // Slot 12: base 16 + 3 = 19, plus 2 extra bits, gives 19..22.
            std::uint32_t length = kLengthBase[n] + 3u;
            if (kLengthBits[n] > 0) {
                length += bits_.read(kLengthBits[n]);
            }
            std::uint32_t slot = distCode_.decode(bits_);
            if (slot >= kDistCodes) {
                return fail(Status::Damaged);
            }
            // From slot 10 the lowest four bits come from the low-distance code and only the rest
            // as plain bits. Slot 10 (base 32, 4 bits) gives 33 + low; slot 12 (base 64, 5 bits)
            // adds one plain bit shifted by 4.
            std::uint32_t distance = kDist.base[slot] + 1;
            std::uint32_t extra = kDist.bits[slot];
            if (slot >= kFirstLowDistSlot) {
                if (extra > 4) {
                    distance += bits_.read(extra - 4) << 4;
                }
                if (lowDistRepeats_ > 0) {
                    --lowDistRepeats_;
                    distance += prevLowDist_;
                } else {
                    std::uint32_t low = lowDistCode_.decode(bits_);
                    if (low >= kLowDistCodes) {
                        return fail(Status::Damaged);
                    }
                    if (low == kLowDistRepeat) {
                        lowDistRepeats_ = kLowDistRepeatCount - 1;
                        distance += prevLowDist_;
                    } else {
                        distance += low;
                        prevLowDist_ = low;
                    }
                }
            } else if (extra > 0) {
                distance += bits_.read(extra);
            }
            if (distance >= kLongDistance1) {
                ++length;
                if (distance >= kLongDistance2) {
                    ++length;
                }
            }
            // History and last length are recorded before the copy is tried.
            insertOldDist(distance);
            lastLength_ = length;
            if (!copyMatch(length, distance)) {
                return fail(Status::Damaged);
            }
            continue;
        }
        if (n == kSymEndOfBlock) {
            bool endOfFile = false;
            if (!readEndOfBlock(endOfFile)) {
                return fail(Status::Damaged);
            }
            if (endOfFile) {
                return Stop::EndOfFile;
            }
            if (block_ != Block::Lz) {
                // New tables may have switched to the text model; returning lets decodeFile choose
                // the decoder.
                return Stop::None;
            }
            continue;
        }
        if (n == kSymFilter) {
            if (!readFilterFromBits()) {
                return fail(Status::Damaged);
            }
            continue;
        }
        if (n == kSymRepeatLast) {
            // Repeats the newest distance with the last length; the history is left as it is.
            if (lastLength_ != 0 && !copyMatch(lastLength_, oldDist_[0])) {
                return fail(Status::Damaged);
            }
            continue;
        }
        if (n < kSymShortDist) {
            // The chosen distance moves to the front: with which = 2, [a, b, c, d] becomes [c, a,
            // b, d].
            std::uint32_t which = n - kSymOldDist;
            std::uint32_t distance = oldDist_[which];
            for (std::uint32_t i = which; i > 0; --i) {
                oldDist_[i] = oldDist_[i - 1];
            }
            oldDist_[0] = distance;
            std::uint32_t slot = repLenCode_.decode(bits_);
            if (slot >= 28) {
                return fail(Status::Damaged);
            }
            // Repeat lengths use the LZ length slots with a base of 2, and long distances add
            // nothing here.
            std::uint32_t length = kLengthBase[slot] + 2u;
            if (kLengthBits[slot] > 0) {
                length += bits_.read(kLengthBits[slot]);
            }
            lastLength_ = length;
            if (!copyMatch(length, distance)) {
                return fail(Status::Damaged);
            }
            continue;
        }
        // Symbol 266 is slot 3: base 16 + 1 + 4 bits gives distances 17..32, length 2.
        std::uint32_t slot = n - kSymShortDist;
        std::uint32_t distance = kShortDistBase[slot] + 1u;
        if (kShortDistBits[slot] > 0) {
            distance += bits_.read(kShortDistBits[slot]);
        }
        insertOldDist(distance);
        lastLength_ = 2;
        if (!copyMatch(2, distance)) {
            return fail(Status::Damaged);
        }
    }
    return Stop::None;
}

Unpack29::Stop Unpack29::decodePpm() {
    while (window_.position() < limit_) {
        if (bits_.overrun(kOverrunSlackBits)) {
            return fail(Status::Truncated);
        }
        int ch = ppm_.decodeSymbol();
        // A negative symbol is a model failure; failPpm drops the model and falls back to LZ.
        if (ch < 0) {
            return failPpm();
        }
        if (ch != ppmEscape_) {
            window_.put(static_cast<std::uint8_t>(ch));
            continue;
        }
        int next = ppm_.decodeSymbol();
        if (next < 0) {
            return failPpm();
        }
        switch (next) {
        case kPpmBackToLz:
            if (!readTables()) {
                return fail(Status::Damaged);
            }
            return Stop::None;
        case kPpmEndOfFile:
            return Stop::EndOfFile;
        case kPpmFilter:
            if (!readFilterFromPpm()) {
                return fail(Status::Damaged);
            }
            continue;
        case kPpmMatch: {
            // Three bytes form the distance high byte first, then one length byte: bytes 0, 1, 0
            // and 5 copy 37 bytes from 258 back.
            std::uint32_t distance = 0;
            for (int i = 0; i < 3; ++i) {
                int b = ppm_.decodeSymbol();
                if (b < 0) {
                    return failPpm();
                }
                distance = (distance << 8) + static_cast<std::uint32_t>(b);
            }
            int length = ppm_.decodeSymbol();
            if (length < 0) {
                return failPpm();
            }
            if (!copyMatch(static_cast<std::uint32_t>(length) + 32, distance + 2)) {
                return fail(Status::Damaged);
            }
            continue;
        }
        case kPpmRun: {
            int length = ppm_.decodeSymbol();
            if (length < 0) {
                return failPpm();
            }
            // A run repeats the last byte length + 4 times (distance 1).
            if (!copyMatch(static_cast<std::uint32_t>(length) + 4, 1)) {
                return fail(Status::Damaged);
            }
            continue;
        }
        default:
            // Any other code stands for the escape symbol itself.
            window_.put(static_cast<std::uint8_t>(ch));
            continue;
        }
    }
    return Stop::None;
}

Unpack29::Stop Unpack29::failPpm() {
    // The model is forgotten so that no later block goes on from a broken state.
    ppm_.forget();
    block_ = Block::Lz;
    return fail(Status::Damaged);
}

bool Unpack29::readFilterFromBits() {
    // Low three bits of the first byte: 0..5 give lengths 1..6, 6 takes a byte + 7, 7 takes 16
    // bits; only the last can give zero.
    std::uint32_t first = bits_.read(8);
    std::uint32_t length = (first & 7) + 1;
    if (length == 7) {
        length = bits_.read(8) + 7;
    } else if (length == 8) {
        length = bits_.read(16);
    }
    if (length == 0) {
        return false;
    }
    std::vector<std::uint8_t> code(length);
    for (std::uint32_t i = 0; i < length; ++i) {
        if (bits_.overrun(kOverrunSlackBits)) {
            return false;
        }
        code[i] = static_cast<std::uint8_t>(bits_.read(8));
    }
    // The first byte's flags and the record bytes go to addFilter, whatever block type carried
    // them.
    return addFilter(first, code.data(), code.size());
}

bool Unpack29::readFilterFromPpm() {
    int first = ppm_.decodeSymbol();
    if (first < 0) {
        return false;
    }
    std::uint32_t length = (static_cast<std::uint32_t>(first) & 7) + 1;
    if (length == 7) {
        int b = ppm_.decodeSymbol();
        if (b < 0) {
            return false;
        }
        length = static_cast<std::uint32_t>(b) + 7;
    } else if (length == 8) {
        int b1 = ppm_.decodeSymbol();
        // Both length bytes must decode, high byte first.
        int b2 = b1 < 0 ? -1 : ppm_.decodeSymbol();
        if (b2 < 0) {
            return false;
        }
        length = static_cast<std::uint32_t>(b1) * 256 + static_cast<std::uint32_t>(b2);
    }
    if (length == 0) {
        return false;
    }
    std::vector<std::uint8_t> code(length);
    for (std::uint32_t i = 0; i < length; ++i) {
        int b = ppm_.decodeSymbol();
        if (b < 0) {
            return false;
        }
        code[i] = static_cast<std::uint8_t>(b);
    }
    return addFilter(static_cast<std::uint32_t>(first), code.data(), code.size());
}

// A filter record: which filter (a new one brings its program), where its block starts
// relative to the current output, how long it is, and its register values.
bool Unpack29::addFilter(std::uint32_t first, const std::uint8_t* code, std::size_t size) {
    BitReader in(code, size);
    // Without an index the record reuses the last filter used. Index 0 drops all definitions and
    // pending filters, and any other n means n - 1; an index one past the end defines a new
    // filter.
    std::size_t index = lastFilter_;
    if (first & kFilterHasIndex) {
        std::uint32_t n = readFilterNumber(in);
        if (n == 0) {
            filterDefs_.clear();
            pending_.clear();
            index = 0;
        } else {
            index = n - 1;
        }
    }
    if (index > filterDefs_.size()) {
        return false;
    }
    lastFilter_ = index;
    bool isNew = index == filterDefs_.size();
    if (isNew) {
        if (index >= kMaxFilters) {
            return false;
        }
        filterDefs_.push_back(FilterDef{});
    }
    if (pending_.size() >= kMaxFilters) {
        return false;
    }

    PendingFilter f;
    f.def = index;
    std::uint32_t start = readFilterNumber(in);
    if (first & kFilterStartBias) {
        start += kFilterStartBiasValue;
    }
    // The start is counted from the current output position, making it an absolute window
    // position.
    f.start = window_.position() + start;
    if (first & kFilterHasLength) {
        f.length = readFilterNumber(in);
        // Records that omit the length reuse the one last given for this definition.
        filterDefs_[index].lastLength = f.length;
    } else {
        f.length = filterDefs_[index].lastLength;
    }
    // Register 4 defaults to the block length; the mask can still overwrite it.
    f.params.registers[4] = f.length;
    // Each set bit of a 7-bit mask brings one register value.
    if (first & kFilterHasRegisters) {
        std::uint32_t mask = in.read(7);
        for (std::uint32_t i = 0; i < kRar3FilterRegisters; ++i) {
            if (mask & (1u << i)) {
                f.params.registers[i] = readFilterNumber(in);
            }
        }
    }
    if (isNew) {
        std::uint32_t programSize = readFilterNumber(in);
        std::size_t at = in.bitPosition() / 8;
        // The program must fit within the record bytes left after the numbers.
        if (programSize == 0 || programSize >= kMaxFilterCode || at + programSize > size) {
            filterDefs_.pop_back();
            return false;
        }
        std::vector<std::uint8_t> program(programSize);
        for (std::uint32_t i = 0; i < programSize; ++i) {
            program[i] = static_cast<std::uint8_t>(in.read(8));
        }
        // The program is matched against known filter kinds; an unknown one records Unsupported so
        // decodeFile reports that instead of Damaged.
        Rar3FilterKind kind = recogniseRar3Filter(program.data(), program.size());
        if (kind == Rar3FilterKind::Unknown) {
            filterDefs_.pop_back();
            error_ = Status::Unsupported;
            return false;
        }
        filterDefs_[index].kind = kind;
    }
    if (f.length > kRar3FilterMemory) {
        return false;
    }
    pending_.push_back(f);
    return true;
}

// Hands on bytes of the entry at stream positions [from, from + size); bytes past the
// entry's size are dropped.
void Unpack29::emitBytes(std::uint64_t from, const std::uint8_t* data, std::size_t size) {
    // Bytes before the entry's start or after its end are not this entry's output.
    std::uint64_t end = fileStart_ + fileSize_;
    if (from >= end || from < fileStart_) {
        return;
    }
    std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(size, end - from));
    if (n == 0) {
        return;
    }
    (*out_)(data, n);
    fileWritten_ += n;
}

// The range is clipped to the entry; fileWritten_ counts what actually went to the sink.
void Unpack29::emitWindow(std::uint64_t from, std::uint64_t to) {
    std::uint64_t end = fileStart_ + fileSize_;
    from = std::max(from, fileStart_);
    to = std::min(to, end);
    if (from >= to) {
        return;
    }
    window_.emit(from, to, *out_);
    fileWritten_ += to - from;
}

// Walks pending filters in order, with border as the first byte not yet handed on. Plain bytes
// before a filter's start go out from the window, and a block that is complete is filtered and
// sent instead. An incomplete block stops a normal flush there; the final flush sends the rest
// unfiltered.
void Unpack29::flush(bool final) {
    std::uint64_t border = written_;
    for (std::size_t i = 0; i < pending_.size();) {
        const PendingFilter& f = pending_[i];
        if (f.start < border) {
            // Its block was already handed on; it can no longer apply.
            pending_.erase(pending_.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        // Filters whose block starts beyond the decoded data wait for a later flush.
        if (f.start >= window_.position()) {
            ++i;
            continue;
        }
        if (border != f.start) {
            emitWindow(border, f.start);
            border = f.start;
        }
        if (f.start + f.length > window_.position()) {
            if (!final) {
                // written_ stays at the block's start, which makes decodeFile keep those bytes in
                // the window.
                written_ = border;
                return;
            }
            break;
        }
        filterBlock_.resize(f.length);
        // The block is copied out and filtered in place, so the window keeps the unfiltered bytes
        // that later matches copy from.
        window_.read(f.start, f.length, filterBlock_.data());
        std::uint64_t start = f.start;
        // Later filters on the same block with the same length run on the result.
        std::size_t j = i;
        do {
            Rar3FilterParams params = pending_[j].params;
            // Filters are told where their block lies within the entry.
            params.fileOffset = static_cast<std::uint32_t>(start - fileStart_);
            applyRar3Filter(filterDefs_[pending_[j].def].kind, params, filterBlock_,
                            filterScratch_);
            ++j;
        } while (j < pending_.size() && pending_[j].start == start &&
                 pending_[j].length == filterBlock_.size());
        emitBytes(start, filterBlock_.data(), filterBlock_.size());
        border = start + filterBlock_.size();
        pending_.erase(pending_.begin() + static_cast<std::ptrdiff_t>(i),
                       pending_.begin() + static_cast<std::ptrdiff_t>(j));
    }
    if (border < window_.position()) {
        emitWindow(border, window_.position());
    }
    // Everything decoded so far has now been handed on or dropped.
    written_ = window_.position();
}

} // namespace myrar::unpack
