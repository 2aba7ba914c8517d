/*
 * Decodes RAR 2.0 data into an LzWindow and hands finished bytes to the sink. unpack sets up a new
 * window and stream state, or keeps them for a solid entry, reads tables when none are held, then
 * runs decodeFile. decodeFile takes symbols from either the LZ codes or the current channel's
 * audio code until the entry's end position, flushing every kFlushChunk bytes. readTables rebuilds
 * the prefix decoders from lengths sent as differences to those kept in oldTable_. readTablesAtEnd
 * takes in a table switch that follows the last symbol, and copy records every match in the
 * four-distance history that the repeat symbols read.
 */
#include "myrar/unpack/unpack20.h"

#include <algorithm>
#include <cstdlib>

namespace myrar::unpack {

namespace {

// Main code symbols.
constexpr std::uint32_t kSymRepeatLast = 256;
// Symbol 257 reuses the most recent distance; 258..260 go one, two and three entries further back
// in oldDist_.
constexpr std::uint32_t kSymRepeatDist = 257; // 257..260: one of the last four distances
constexpr std::uint32_t kSymShortMatch = 261; // 261..268: length 2, short distance
constexpr std::uint32_t kSymNewTables = 269;
constexpr std::uint32_t kSymMatch = 270;
// In audio mode the codes 0..255 are sample errors, so the table switch is the next symbol, 256.
constexpr std::uint32_t kAudioNewTables = 256;

// Level code symbols.
constexpr std::uint32_t kLevelRepeat = 16;
// Level code 17 writes 3..10 zero lengths (3 bits + 3), and 18 writes 11..138 (7 bits + 11).
constexpr std::uint32_t kLevelZeros3 = 17;
constexpr std::uint32_t kLevelZeros11 = 18;

// Header bits in front of each set of tables.
constexpr std::uint32_t kTablesAudio = 0x8000;
constexpr std::uint32_t kTablesKeepOld = 0x4000;

// Output is handed on once this many bytes have piled up; unpack sizes the window as the
// dictionary plus this chunk plus kMaxMatch.
constexpr std::uint64_t kFlushChunk = 0x40000;
constexpr std::uint32_t kMaxMatch = 0x200;

// Extra bits per length, distance and short-distance slot; the slot bases follow from them.
constexpr std::uint8_t kLengthBits[28] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2,
                                          2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5};
constexpr std::uint8_t kDistBits[48] = {
    0,  0,  0,  0,  1,  1,  2,  2,  3,  3,  4,  4,  5,  5,  6,  6,  7,  7,  8,  8,  9,  9,  10, 10,
    11, 11, 12, 12, 13, 13, 14, 14, 15, 15, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16};
constexpr std::uint8_t kShortDistBits[8] = {2, 2, 3, 4, 5, 6, 6, 6};

// Bases for each slot, derived once from the extra-bit tables.
struct Bases {
    std::uint32_t length[28];
    std::uint32_t dist[48];
    std::uint32_t shortDist[8];
    Bases() {
        // Lengths: eight 0-bit slots give bases 0..7, then 8, 10, 12, 14, 16, 20 and so on; short
        // distances give 0, 4, 8, 16, 32, 64, 128, 192.
        fill(length, kLengthBits, 28);
        fill(dist, kDistBits, 48);
        fill(shortDist, kShortDistBits, 8);
    }
    // Each slot starts where the previous one's extra bits end.
    static void fill(std::uint32_t* base, const std::uint8_t* bits, int count) {
        std::uint32_t v = 0;
        for (int i = 0; i < count; ++i) {
            base[i] = v;
            v += 1u << bits[i];
        }
    }
};

// Built on first use as a function-local static, then shared by all decoders.
const Bases& bases() {
    static const Bases instance;
    return instance;
}

} // namespace

// A non-solid entry, or any entry after a failure, gets a new window of at least kMinSize plus
// room for flushing and one match. A solid entry must not ask for a larger dictionary than the
// stream was started with.
Status Unpack20::unpack(const UnpackInput& input, const OutputSink& sink) {
    if (!input.solid || !started_) {
        if (input.dictionarySize > LzWindow::kMaxSize) {
            return Status::TooLarge;
        }
        dictionary_ = std::max<std::uint64_t>(input.dictionarySize, LzWindow::kMinSize);
        if (!window_.init(dictionary_ + kFlushChunk + kMaxMatch)) {
            return Status::TooLarge;
        }
        resetStream();
        started_ = true;
    } else if (input.dictionarySize > dictionary_) {
        return Status::Damaged;
    }
    in_ = BitReader(input.packed, input.packedSize);
    // fileEnd_ and written_ are absolute window positions, so a solid entry continues where the
    // previous one stopped.
    fileEnd_ = window_.position() + input.unpackedSize;
    written_ = window_.position();
    sink_ = &sink;
    Status status = Status::Ok;
    // A solid entry starts with tables only when the stream has none yet.
    if ((!input.solid || !tablesRead_) && !readTables()) {
        status = Status::Damaged;
    }
    if (status == Status::Ok) {
        status = decodeFile();
    }
    if (status == Status::Ok) {
        // A table switch after the last symbol is only looked for when the entry decoded fully.
        readTablesAtEnd();
    }
    sink_ = nullptr;
    if (status != Status::Ok) {
        // Clearing started_ makes the next entry rebuild the window and state even if it is solid.
        started_ = false;
    }
    return status;
}

// Zeroed old lengths make the first table's differences plain lengths; the audio predictors
// restart from zero weights.
void Unpack20::resetStream() {
    std::fill(std::begin(oldTable_), std::end(oldTable_), 0);
    std::fill(std::begin(oldDist_), std::end(oldDist_), 0);
    oldDistPos_ = 0;
    lastDist_ = lastLength_ = 0;
    audioMode_ = false;
    channels_ = 1;
    currentChannel_ = 0;
    channelDelta_ = 0;
    for (AudioChannel& c : audioState_) {
        c = AudioChannel{};
    }
    tablesRead_ = false;
}

bool Unpack20::readTables() {
    // The top two bits of the header choose audio mode and whether to keep the old lengths as the
    // base for the differences.
    std::uint32_t head = in_.peek16();
    audioMode_ = (head & kTablesAudio) != 0;
    if (!(head & kTablesKeepOld)) {
        std::fill(std::begin(oldTable_), std::end(oldTable_), 0);
    }
    in_.skip(2);
    int tableSize = kLzTableSize;
    if (audioMode_) {
        // Two bits give 1..4 channels; the current channel is wrapped if it is now out of range.
        channels_ = static_cast<int>(in_.read(2)) + 1;
        if (currentChannel_ >= channels_) {
            currentChannel_ = 0;
        }
        tableSize = kAudioCodes * channels_;
    }
    std::uint8_t levelLengths[kLevelCodes];
    for (std::uint8_t& l : levelLengths) {
        // 19 four-bit lengths build the code that sends the table itself.
        l = static_cast<std::uint8_t>(in_.read(4));
    }
    HuffmanDecoder level;
    if (!level.build(levelLengths, kLevelCodes)) {
        return false;
    }

    std::uint8_t table[kMaxTableSize];
    for (int i = 0; i < tableSize;) {
        if (in_.overrun()) {
            return false;
        }
        std::uint32_t sym = level.decode(in_);
        if (sym < kLevelRepeat) {
            // A difference is added to the old length mod 16: old 14 and symbol 5 give (5 + 14) &
            // 15 = 3.
            table[i] = static_cast<std::uint8_t>((sym + oldTable_[i]) & 0xF);
            ++i;
        } else if (sym == kLevelRepeat) {
            // A repeat copies the previous length 3..6 times, so it cannot come first.
            if (i == 0) {
                return false;
            }
            unsigned count = in_.read(2) + 3;
            // Runs are cut off at the table's end rather than rejected.
            for (unsigned k = 0; k < count && i < tableSize; ++k, ++i) {
                table[i] = table[i - 1];
            }
        } else if (sym == kLevelZeros3 || sym == kLevelZeros11) {
            unsigned count = sym == kLevelZeros3 ? in_.read(3) + 3 : in_.read(7) + 11;
            for (unsigned k = 0; k < count && i < tableSize; ++k) {
                table[i++] = 0;
            }
        } else {
            return false;
        }
    }
    if (in_.overrun()) {
        return false;
    }
    // Saved before the decoders are built, so the next table's differences apply to these lengths.
    std::copy(table, table + tableSize, oldTable_);
    if (audioMode_) {
        for (int c = 0; c < channels_; ++c) {
            // Each channel has its own decoder, built from a consecutive 257-entry slice.
            if (!audio_[c].build(table + c * kAudioCodes, kAudioCodes)) {
                return false;
            }
        }
    } else if (!main_.build(table, kMainCodes) || !dist_.build(table + kMainCodes, kDistCodes) ||
               !repLen_.build(table + kMainCodes + kDistCodes, kRepLenCodes)) {
        return false;
    }
    tablesRead_ = true;
    return true;
}

// A solid stream may switch tables right after an entry's last symbol; the switch belongs to
// the next entry, so it is read now while this entry's data is at hand.
void Unpack20::readTablesAtEnd() {
    // With fewer than five unread bytes the entry is taken to end without a switch.
    constexpr std::size_t kMinLeft = 5;
    if (in_.bytePosition() + kMinLeft > in_.size()) {
        return;
    }
    // Decoding on a copy leaves in_ untouched unless the symbol really is a switch.
    BitReader probe = in_;
    std::uint32_t sym = audioMode_ ? audio_[currentChannel_].decode(probe) : main_.decode(probe);
    if (sym == (audioMode_ ? kAudioNewTables : kSymNewTables)) {
        in_ = probe;
        if (!readTables()) {
            // A failed switch leaves no tables, so the next solid entry reads its own at its
            // start.
            tablesRead_ = false;
        }
    }
}

bool Unpack20::copy(std::uint32_t distance, std::uint32_t length) {
    // The history and last match are recorded before the distance is checked.
    oldDist_[oldDistPos_++ & 3] = distance;
    lastDist_ = distance;
    lastLength_ = length;
    if (distance > dictionary_) {
        return false;
    }
    // The length is cut to the bytes left in the entry, so the window never passes fileEnd_.
    std::uint64_t room = fileEnd_ - window_.position();
    return window_.copyMatch(distance,
                             static_cast<std::uint32_t>(std::min<std::uint64_t>(length, room)));
}

void Unpack20::flush() {
    std::uint64_t end = std::min(window_.position(), fileEnd_);
    window_.emit(written_, end, *sink_);
    written_ = end;
}

Status Unpack20::decodeFile() {
    const Bases& b = bases();
    while (window_.position() < fileEnd_) {
        if (in_.overrun()) {
            return Status::Truncated;
        }
        if (!tablesRead_) {
            return Status::Damaged;
        }
        // Flush every 0x40000 bytes so unflushed output stays within the window's spare room.
        if (window_.position() - written_ >= kFlushChunk) {
            flush();
        }
        if (audioMode_) {
            std::uint32_t sym = audio_[currentChannel_].decode(in_);
            if (sym == kAudioNewTables) {
                if (!readTables()) {
                    return Status::Damaged;
                }
                continue;
            }
            if (sym >= std::uint32_t(kAudioCodes)) {
                return Status::Damaged;
            }
            window_.put(decodeAudio(audioState_[currentChannel_], channelDelta_, sym));
            // Channels take turns byte by byte: with three channels the bytes go to channel 0, 1,
            // 2, 0, ...
            if (++currentChannel_ == channels_) {
                currentChannel_ = 0;
            }
            continue;
        }
        std::uint32_t sym = main_.decode(in_);
        if (sym < 256) {
            window_.put(static_cast<std::uint8_t>(sym));
        } else if (sym >= kSymMatch && sym < std::uint32_t(kMainCodes)) {
            std::uint32_t slot = sym - kSymMatch;
            // Length = base + 3 + extra bits: symbol 278 gives slot 8, base 8, one bit, so 11 or
            // 12.
            std::uint32_t length = b.length[slot] + 3 + in_.read(kLengthBits[slot]);
            std::uint32_t dslot = dist_.decode(in_);
            if (dslot >= std::uint32_t(kDistCodes)) {
                return Status::Damaged;
            }
            std::uint32_t distance = b.dist[dslot] + 1 + in_.read(kDistBits[dslot]);
            // Longer distances imply longer matches: one more byte from 0x2000, another from
            // 0x40000.
            if (distance >= 0x2000) {
                ++length;
            }
            if (distance >= 0x40000) {
                ++length;
            }
            if (!copy(distance, length)) {
                return Status::Damaged;
            }
        } else if (sym == kSymNewTables) {
            if (!readTables()) {
                return Status::Damaged;
            }
        } else if (sym == kSymRepeatLast) {
            // Repeating before any match has been seen does nothing.
            if (lastLength_ != 0 && !copy(lastDist_, lastLength_)) {
                return Status::Damaged;
            }
        } else if (sym < kSymShortMatch) {
            // The history index wraps mod 4; symbol 258 reads the entry before the newest.
            std::uint32_t distance = oldDist_[(oldDistPos_ - (sym - kSymRepeatLast)) & 3];
            std::uint32_t slot = repLen_.decode(in_);
            if (slot >= std::uint32_t(kRepLenCodes)) {
                return Status::Damaged;
            }
            std::uint32_t length = b.length[slot] + 2 + in_.read(kLengthBits[slot]);
            // Repeat lengths start at 2 and grow at three thresholds: distance 0x300 with slot 0
            // gives 3.
            if (distance >= 0x101) {
                ++length;
            }
            if (distance >= 0x2000) {
                ++length;
            }
            if (distance >= 0x40000) {
                ++length;
            }
            if (!copy(distance, length)) {
                return Status::Damaged;
            }
        } else if (sym < kSymNewTables) {
            std::uint32_t slot = sym - kSymShortMatch;
            // Symbol 263 is slot 2: base 8 + 1 + 3 bits gives distances 9..16, always length 2.
            std::uint32_t distance = b.shortDist[slot] + 1 + in_.read(kShortDistBits[slot]);
            if (!copy(distance, 2)) {
                return Status::Damaged;
            }
        } else {
            return Status::Damaged;
        }
    }
    // The loop can reach the entry's end after reading past the data, which still counts as
    // truncation.
    if (in_.overrun()) {
        return Status::Truncated;
    }
    flush();
    return Status::Ok;
}

// The prediction is eight times the last byte plus weighted recent deltas and the previous
// channel's delta, divided by 8 and kept to a byte; the output byte is the prediction minus the
// coded error.
std::uint8_t Unpack20::decodeAudio(AudioChannel& v, int& channelDelta, std::uint32_t delta) {
    ++v.count;
    v.d[3] = v.d[2];
    v.d[2] = v.d[1];
    v.d[1] = v.lastDelta - v.d[0];
    v.d[0] = v.lastDelta;
    int predicted = 8 * v.lastChar + v.k[0] * v.d[0] + v.k[1] * v.d[1] + v.k[2] * v.d[2] +
                    v.k[3] * v.d[3] + v.k[4] * channelDelta;
    predicted = (predicted >> 3) & 0xFF;
    std::uint32_t ch = static_cast<std::uint32_t>(predicted) - delta;

    // Track how each candidate change of the weights would have done on this sample.
    int d = static_cast<std::int8_t>(delta) * 8;
    const int refs[5] = {v.d[0], v.d[1], v.d[2], v.d[3], channelDelta};
    v.dif[0] += static_cast<std::uint32_t>(std::abs(d));
    for (int i = 0; i < 5; ++i) {
        v.dif[1 + 2 * i] += static_cast<std::uint32_t>(std::abs(d - refs[i]));
        v.dif[2 + 2 * i] += static_cast<std::uint32_t>(std::abs(d + refs[i]));
    }
    // The byte's signed change from the last one becomes this channel's newest delta and the delta
    // the next decoded channel sees.
    channelDelta = v.lastDelta =
        static_cast<std::int8_t>(ch - static_cast<std::uint32_t>(v.lastChar));
    v.lastChar = static_cast<int>(ch & 0xFF);

    constexpr std::uint32_t kAdaptPeriod = 0x1F;
    constexpr int kWeightLimit = 16;
    // Every 32 samples the lowest sum wins and all sums reset; the winning weight moves by one and
    // stays between -17 and 16.
    if ((v.count & kAdaptPeriod) == 0) {
        std::uint32_t best = v.dif[0];
        int bestIndex = 0;
        v.dif[0] = 0;
        for (int i = 1; i < 11; ++i) {
            if (v.dif[i] < best) {
                best = v.dif[i];
                bestIndex = i;
            }
            v.dif[i] = 0;
        }
        if (bestIndex != 0) {
            int& k = v.k[(bestIndex - 1) / 2];
            if (bestIndex % 2 == 1) {
                if (k >= -kWeightLimit) {
                    --k;
                }
            } else if (k < kWeightLimit) {
                ++k;
            }
        }
    }
    return static_cast<std::uint8_t>(ch);
}

} // namespace myrar::unpack
