/*
 * Decodes one entry of a compressed stream into a shared LZ window and hands the result to a sink.
 * unpack either resets the stream through startStream or, for a solid entry, keeps the window,
 * tables, repeat distances and last length from the previous entry. decodeFile then walks
 * byte-aligned blocks: readBlockHeader bounds each block, readTables rebuilds the four prefix
 * codes when a block carries them, and each main symbol becomes a literal, a match, a repeat of an
 * earlier distance or a queued filter range. flush hands window bytes on in order, holding back
 * each filter range until it is fully decoded and then passing on its transformed copy.
 */
#include "myrar/unpack/unpack50.h"

#include <algorithm>

namespace myrar::unpack {

namespace {

// Block header flags.
constexpr std::uint8_t kBlockBitsMask = 0x07;    // bits used in the block's last byte, minus one
constexpr std::uint8_t kBlockSizeBytesShift = 3; // bytes of the size field, minus one (2 bits)
constexpr std::uint8_t kBlockLast = 0x40;
constexpr std::uint8_t kBlockTables = 0x80;
constexpr std::uint8_t kBlockCheckSeed = 0x5A;

// Main code symbols.
constexpr std::uint32_t kSymFilter = 256;
constexpr std::uint32_t kSymRepeatLast = 257;
constexpr std::uint32_t kSymRepeatDist0 = 258;
constexpr std::uint32_t kSymMatch = 262;

// Level code symbols of the table lengths.
constexpr std::uint32_t kLevelRepeat3 = 16;
constexpr std::uint32_t kLevelRepeat11 = 17;
constexpr std::uint32_t kLevelZeros3 = 18;
constexpr std::uint32_t kLevelEscape = 15; // in the level lengths: 15 then a zero-run count

constexpr std::size_t kMaxPendingFilters = 8192;
// Output is handed on in pieces of about this size.
constexpr std::uint64_t kFlushChunk = 0x40000;
// The longest match: a length slot of 43 with its extra bits, plus the distance bonus.
constexpr std::uint32_t kMaxMatch = 0x1001 + 3 + 0x40000;

} // namespace

Status Unpack50::unpack(const UnpackInput& input, const OutputSink& sink) {
    if (!input.solid || !started_) {
        Status status = startStream(input);
        if (status != Status::Ok) {
            return status;
        }
    } else if (input.dictionarySize > dictionary_) {
        // A solid stream keeps its window; an entry asking for more cannot be trusted.
        return Status::Damaged;
    }
    in_ = BitReader(input.packed, input.packedSize);
    // An endBit of 0 makes decodeFile read a block header before it decodes any symbol.
    block_ = BlockHeader{};
    filters_.clear();
    // Positions are absolute in the window, so the entry's bounds start where the previous solid
    // entry ended.
    fileStart_ = window_.position();
    fileEnd_ = fileStart_ + input.unpackedSize;
    written_ = fileStart_;
    sink_ = &sink;
    Status status = decodeFile();
    sink_ = nullptr;
    if (status != Status::Ok) {
        // After a failure the window cannot be relied on, so the next entry goes through
        // startStream even if it is solid.
        started_ = false;
    }
    return status;
}

Status Unpack50::startStream(const UnpackInput& input) {
    if (input.dictionarySize > LzWindow::kMaxSize) {
        return Status::TooLarge;
    }
    // The version picks how many distance codes the tables hold, which changes the table layout in
    // readTables.
    distCodes_ = input.version == 70 ? kDistCodes70 : kDistCodes50;
    dictionary_ = std::max<std::uint64_t>(input.dictionarySize, LzWindow::kMinSize);
    // Room for the history a match may reach, plus the unfiltered range still held back.
    if (!window_.init(dictionary_ + kRar5MaxFilterLength + kFlushChunk + kMaxMatch)) {
        return Status::TooLarge;
    }
    // With no tables read yet, the first block of the stream must carry tables or decodeFile
    // reports Damaged.
    tablesRead_ = false;
    std::fill(std::begin(rep_), std::end(rep_), 0);
    lastLength_ = 0;
    started_ = true;
    return Status::Ok;
}

bool Unpack50::readBlockHeader(BlockHeader& header) {
    in_.alignToByte();
    std::uint8_t flags = static_cast<std::uint8_t>(in_.read(8));
    std::uint8_t check = static_cast<std::uint8_t>(in_.read(8));
    // The two size bits give 1 to 4 bytes, but a 4-byte size field is refused just below.
    unsigned sizeBytes = ((flags >> kBlockSizeBytesShift) & 3) + 1;
    if (sizeBytes == 4) {
        return false;
    }
    std::uint32_t size = 0;
    // The check byte must equal 0x5A XOR the flags XOR every size byte.
    std::uint8_t sum = kBlockCheckSeed ^ flags;
    for (unsigned i = 0; i < sizeBytes; ++i) {
        std::uint32_t b = in_.read(8);
        size |= b << (8 * i);
        sum ^= static_cast<std::uint8_t>(b);
    }
    // An overrun here means the header itself was cut off.
    if (sum != check || in_.overrun()) {
        return false;
    }
    unsigned lastBits = (flags & kBlockBitsMask) + 1;
    std::size_t start = in_.bitPosition();
    // The size counts bytes and only lastBits of the final byte are used. For example, size 3 with
    // low flag bits 4 gives lastBits 5 and endBit = start + 2*8 + 5 = start + 21.
    header.endBit = start + (size == 0 ? 0 : (std::size_t(size) - 1) * 8 + lastBits);
    header.last = (flags & kBlockLast) != 0;
    header.tables = (flags & kBlockTables) != 0;
    // A block may not claim more data than the entry holds.
    return header.endBit <= in_.bitSize();
}

bool Unpack50::readTables() {
    std::uint8_t levelLengths[kLevelCodes];
    // Each of the 20 level lengths takes 4 bits. A 15 is followed by a 4-bit count: 0 means a real
    // length of 15, otherwise count + 2 zeros follow, so 15 then 3 writes five zeros.
    for (int i = 0; i < kLevelCodes;) {
        std::uint8_t length = static_cast<std::uint8_t>(in_.read(4));
        if (length != kLevelEscape) {
            levelLengths[i++] = length;
            continue;
        }
        unsigned zeros = in_.read(4);
        if (zeros == 0) {
            levelLengths[i++] = kLevelEscape;
            continue;
        }
        // The zero run is clipped at 20 entries so it cannot run past levelLengths.
        for (unsigned z = 0; z < zeros + 2 && i < kLevelCodes; ++z) {
            levelLengths[i++] = 0;
        }
    }
    HuffmanDecoder level;
    if (!level.build(levelLengths, kLevelCodes)) {
        return false;
    }

    const int tableSize = kMainCodes + distCodes_ + kLowDistCodes + kRepLenCodes;
    std::uint8_t lengths[kMaxTableSize];
    for (int i = 0; i < tableSize;) {
        // Table lengths must lie inside the current block; crossing its end is treated as damage.
        if (in_.bitPosition() > block_.endBit) {
            return false;
        }
        std::uint32_t sym = level.decode(in_);
        if (sym < kLevelRepeat3) {
            lengths[i++] = static_cast<std::uint8_t>(sym);
        } else if (sym == kLevelRepeat3 || sym == kLevelRepeat11) {
            // A repeat needs a previous length, so it cannot be the first symbol.
            if (i == 0) {
                return false;
            }
            // Symbol 16 repeats the previous length 3 to 10 times and 17 repeats it 11 to 138
            // times; 17 with extra bits 5 gives 16 copies, clipped at the table's end.
            unsigned count = sym == kLevelRepeat3 ? 3 + in_.read(3) : 11 + in_.read(7);
            std::uint8_t prev = lengths[i - 1];
            for (unsigned k = 0; k < count && i < tableSize; ++k) {
                lengths[i++] = prev;
            }
        } else if (sym < kLevelCodes) {
            // Symbols 18 and 19 write runs of zeros with the same counts as 16 and 17.
            unsigned count = sym == kLevelZeros3 ? 3 + in_.read(3) : 11 + in_.read(7);
            for (unsigned k = 0; k < count && i < tableSize; ++k) {
                lengths[i++] = 0;
            }
        } else {
            return false;
        }
    }
    // The lengths are split in fixed order: main, distance, low distance, repeat length.
    const std::uint8_t* p = lengths;
    if (!main_.build(p, kMainCodes)) {
        return false;
    }
    p += kMainCodes;
    if (!dist_.build(p, distCodes_)) {
        return false;
    }
    p += distCodes_;
    if (!lowDist_.build(p, kLowDistCodes)) {
        return false;
    }
    p += kLowDistCodes;
    if (!repLen_.build(p, kRepLenCodes)) {
        return false;
    }
    tablesRead_ = true;
    return !in_.overrun();
}

// Filter numbers: 2 bits giving the byte count (1 to 4), then the bytes, low first.
static std::uint32_t readFilterNumber(BitReader& in) {
    // For example, a count field of 1 means two bytes, and 0x34 then 0x12 give 0x1234.
    unsigned bytes = in.read(2) + 1;
    std::uint32_t v = 0;
    for (unsigned i = 0; i < bytes; ++i) {
        v |= in.read(8) << (8 * i);
    }
    return v;
}

bool Unpack50::readFilter() {
    constexpr unsigned kDeltaChannelBits = 5;
    // The start is an offset from the current window position, so it is never behind the data
    // decoded so far.
    std::uint64_t start = window_.position() + readFilterNumber(in_);
    std::uint32_t length = readFilterNumber(in_);
    std::uint32_t type = in_.read(3);
    std::uint32_t channels = 0;
    if (type == static_cast<std::uint32_t>(Rar5FilterType::Delta)) {
        // Delta carries 1 to 32 interleaved channels.
        channels = in_.read(kDeltaChannelBits) + 1;
    } else if (type > static_cast<std::uint32_t>(Rar5FilterType::Arm)) {
        return false;
    }
    // Empty ranges, ranges over the format's maximum and a queue over 8192 entries are refused.
    if (length == 0 || length > kRar5MaxFilterLength || filters_.size() >= kMaxPendingFilters) {
        return false;
    }
    // Ranges are handed on in order; one that starts inside an earlier range is refused.
    if (!filters_.empty()) {
        const PendingFilter& prev = filters_.back();
        if (start < prev.start + prev.length) {
            return false;
        }
    }
    filters_.push_back(PendingFilter{static_cast<Rar5FilterType>(type), start, length, channels});
    return true;
}

std::uint32_t Unpack50::readLength(std::uint32_t slot) {
    // Slots 0 to 7 are lengths 2 to 9. Slot 8 gives bits 1 and 2 + (4 << 1) = 10, plus one extra
    // bit, so 10 or 11. Slot 43 reaches 2 + 3584 + 511 = 4097.
    if (slot < 8) {
        return slot + 2;
    }
    unsigned bits = slot / 4 - 1;
    return 2 + ((4 | (slot & 3)) << bits) + in_.read(bits);
}

std::uint64_t Unpack50::readDistance(std::uint32_t slot) {
    // Slots 0 to 3 are distances 1 to 4, and slot 4 gives 1 + (2 << 1) = 5 plus one bit.
    if (slot < 4) {
        return slot + 1;
    }
    unsigned bits = slot / 2 - 1;
    std::uint64_t distance = 1 + (std::uint64_t(2 | (slot & 1)) << bits);
    // Under 4 extra bits the low part is read raw. From slot 10 on, the low 4 bits come from the
    // low-distance code, and any higher bits are read raw and shifted past them. Slot 10 gives 33
    // plus a low symbol, so 33 to 48.
    if (bits < 4) {
        return distance + in_.read(bits);
    }
    if (bits > 4) {
        unsigned high = bits - 4;
        std::uint64_t extra =
            high > 32 ? (std::uint64_t(in_.read(high - 32)) << 32) | in_.read(32) : in_.read(high);
        distance += extra << 4;
    }
    std::uint32_t low = lowDist_.decode(in_);
    if (low >= kLowDistCodes) {
        // Returning 0 signals a bad low symbol, since no real distance is 0.
        return 0;
    }
    return distance + low;
}

bool Unpack50::copy(std::uint64_t distance, std::uint32_t length) {
    // A match may not reach further back than the dictionary, even if the window keeps older
    // bytes.
    if (distance > dictionary_) {
        return false;
    }
    // The length is clipped to the bytes left in the entry, so no match writes past fileEnd_.
    std::uint64_t room = fileEnd_ - window_.position();
    return window_.copyMatch(distance,
                             static_cast<std::uint32_t>(std::min<std::uint64_t>(length, room)));
}

// Returns true with written_ left at a filter's start while that range is still incomplete. It
// returns false only when a queued range begins before bytes already handed on.
bool Unpack50::flush() {
    std::uint64_t end = std::min(window_.position(), fileEnd_);
    while (written_ < end) {
        if (filters_.empty()) {
            window_.emit(written_, end, *sink_);
            written_ = end;
            return true;
        }
        PendingFilter& f = filters_.front();
        if (f.start < written_) {
            return false;
        }
        if (written_ < f.start) {
            std::uint64_t to = std::min(end, f.start);
            window_.emit(written_, to, *sink_);
            written_ = to;
            continue;
        }
        // A range cut off by the entry's end is filtered as far as it goes.
        std::uint64_t filterEnd = std::min<std::uint64_t>(f.start + f.length, fileEnd_);
        if (window_.position() < filterEnd) {
            return true;
        }
        std::size_t size = static_cast<std::size_t>(filterEnd - f.start);
        filterIn_.resize(size);
        window_.read(f.start, size, filterIn_.data());
        const std::uint8_t* result = filterIn_.data();
        // The E8 and ARM transforms take the range's offset within this entry, not within the
        // solid stream.
        std::uint64_t fileOffset = f.start - fileStart_;
        switch (f.type) {
        case Rar5FilterType::Delta:
            filterOut_.resize(size);
            // Delta writes to a separate buffer; the other transforms work in place in filterIn_.
            rar5DeltaDecode(filterIn_.data(), filterOut_.data(), size, f.channels);
            result = filterOut_.data();
            break;
        case Rar5FilterType::E8:
        case Rar5FilterType::E8E9:
            rar5E8Decode(filterIn_.data(), size, fileOffset, f.type == Rar5FilterType::E8E9);
            break;
        case Rar5FilterType::Arm:
            rar5ArmDecode(filterIn_.data(), size, fileOffset);
            break;
        }
        if (size > 0) {
            (*sink_)(result, size);
        }
        // The next pass handles plain bytes up to the following filter, or that filter itself.
        written_ = filterEnd;
        filters_.erase(filters_.begin());
    }
    return true;
}

Status Unpack50::decodeFile() {
    bool lastBlockDone = false;
    while (window_.position() < fileEnd_) {
        // An endBit of 0 means no header has been read yet for this entry.
        if (!block_.endBit || in_.bitPosition() >= block_.endBit) {
            if (block_.endBit && block_.last) {
                lastBlockDone = true;
                break;
            }
            // A symbol that ran past the block's end means the block was damaged.
            if (in_.bitPosition() > block_.endBit && block_.endBit) {
                return Status::Damaged;
            }
            if (!readBlockHeader(block_)) {
                return in_.overrun() ? Status::Truncated : Status::Damaged;
            }
            if (block_.tables && !readTables()) {
                return Status::Damaged;
            }
            if (!tablesRead_) {
                return Status::Damaged;
            }
            continue;
        }
        // Output is handed on once at least 0x40000 bytes are waiting, so the sink gets pieces.
        if (window_.position() - written_ >= kFlushChunk && !flush()) {
            return Status::Damaged;
        }
        // Held-back output may not outgrow the room the window keeps for it.
        if (window_.position() - written_ > kRar5MaxFilterLength + 2 * kFlushChunk) {
            return Status::Damaged;
        }

        std::uint32_t sym = main_.decode(in_);
        if (sym < kSymFilter) {
            window_.put(static_cast<std::uint8_t>(sym));
            continue;
        }
        // Symbols from 262 up to the main-code count are matches, with the length slot at sym -
        // 262.
        if (sym >= kSymMatch && sym < std::uint32_t(kMainCodes)) {
            std::uint32_t length = readLength(sym - kSymMatch);
            std::uint32_t slot = dist_.decode(in_);
            if (slot >= std::uint32_t(distCodes_)) {
                return Status::Damaged;
            }
            std::uint64_t distance = readDistance(slot);
            if (distance == 0) {
                return Status::Damaged;
            }
            // Longer distances add up to 3 to the length. For example, distance 0x3000 with slot
            // length 5 gives 7.
            if (distance > 0x100) {
                ++length;
            }
            if (distance > 0x2000) {
                ++length;
            }
            if (distance > 0x40000) {
                ++length;
            }
            // The new distance goes to the front of the four-entry history and the oldest one
            // drops out.
            rep_[3] = rep_[2];
            rep_[2] = rep_[1];
            rep_[1] = rep_[0];
            rep_[0] = distance;
            lastLength_ = length;
            if (!copy(distance, length)) {
                return Status::Damaged;
            }
        } else if (sym == kSymFilter) {
            if (!readFilter()) {
                return Status::Damaged;
            }
        } else if (sym == kSymRepeatLast) {
            // Symbol 257 repeats the last match at rep_[0]; it does nothing until a match has set
            // lastLength_.
            if (lastLength_ != 0 && !copy(rep_[0], lastLength_)) {
                return Status::Damaged;
            }
        } else if (sym >= kSymRepeatDist0 && sym < kSymMatch) {
            // Symbols 258 to 261 pick rep_[0..3]. The chosen distance moves to the front, so index
            // 2 turns [a,b,c,d] into [c,a,b,d].
            unsigned index = sym - kSymRepeatDist0;
            std::uint64_t distance = rep_[index];
            for (unsigned k = index; k > 0; --k) {
                rep_[k] = rep_[k - 1];
            }
            rep_[0] = distance;
            std::uint32_t slot = repLen_.decode(in_);
            if (slot >= std::uint32_t(kRepLenCodes)) {
                return Status::Damaged;
            }
            std::uint32_t length = readLength(slot);
            lastLength_ = length;
            if (!copy(distance, length)) {
                return Status::Damaged;
            }
        } else {
            return Status::Damaged;
        }
        // Running out of input shows up as an overrun and is reported as Truncated, not Damaged.
        if (in_.overrun()) {
            return Status::Truncated;
        }
    }
    (void)lastBlockDone;
    // The final flush passes on everything decoded, including filter ranges clipped at fileEnd_.
    if (!flush()) {
        return Status::Damaged;
    }
    // Filters whose range never completed leave output behind: that is a damaged entry.
    if (written_ != fileEnd_) {
        // If the window stopped short of the entry's end, the input ran out; otherwise some queued
        // range blocked the output.
        return window_.position() < fileEnd_ ? Status::Truncated : Status::Damaged;
    }
    return Status::Ok;
}

} // namespace myrar::unpack
