#pragma once
// The decompressor of RAR 2.9/3.x (unpack version 29): LZ blocks coded with prefix codes,
// text blocks coded with the order-n model, and standard filters over the output. One
// object carries the state of a solid stream from entry to entry.

#include "myrar/unpack/bit_reader.h"
#include "myrar/unpack/decoder.h"
#include "myrar/unpack/huffman.h"
#include "myrar/unpack/lz_window.h"
#include "myrar/unpack/ppmd_h_model.h"
#include "myrar/unpack/rar3_filters.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace myrar::unpack {

class Unpack29 : public Decoder {
public:
    // The window is the format's largest dictionary whatever the header says: distances
    // never reach past it, and filter blocks always fit beside the longest match.
    static constexpr std::uint32_t kWindowSize = 0x400000;

    // Unpacks one entry. Unsupported means a filter program other than the standard ones.
    Status unpack(const UnpackInput& input, const OutputSink& sink) override;

private:
    static constexpr int kMainCodes = 299;
    static constexpr int kDistCodes = 60;
    static constexpr int kLowDistCodes = 17;
    static constexpr int kRepLenCodes = 28;
    static constexpr int kLevelCodes = 20;
    static constexpr int kTableSize = kMainCodes + kDistCodes + kLowDistCodes + kRepLenCodes;

    enum class Block { Lz, Ppm };
    // Why the decoding loop stopped.
    enum class Stop { None, EndOfFile, Error };

    struct FilterDef {
        Rar3FilterKind kind = Rar3FilterKind::Unknown;
        std::uint32_t lastLength = 0;
    };
    struct PendingFilter {
        std::size_t def = 0;
        std::uint64_t start = 0;
        std::uint32_t length = 0;
        Rar3FilterParams params;
    };

    class PpmInput : public ByteInput {
    public:
        explicit PpmInput(BitReader& bits) : bits_(bits) {}
        std::uint32_t nextByte() override { return bits_.read(8); }

    private:
        BitReader& bits_;
    };

    void resetStream();
    Status decodeFile(bool solid);
    Stop decodeLz();
    Stop decodePpm();
    bool readTables();
    bool readEndOfBlock(bool& endOfFile);
    bool readFilterFromBits();
    bool readFilterFromPpm();
    bool addFilter(std::uint32_t first, const std::uint8_t* code, std::size_t size);
    void tryEndMarker();
    Stop fail(Status why);
    Stop failPpm();

    bool copyMatch(std::uint32_t length, std::uint32_t distance);
    void insertOldDist(std::uint32_t distance);
    void flush(bool final);
    void emitBytes(std::uint64_t from, const std::uint8_t* data, std::size_t size);
    void emitWindow(std::uint64_t from, std::uint64_t to);

    LzWindow window_;
    std::uint64_t written_ = 0; // stream bytes handed on (or dropped)
    std::uint64_t limit_ = 0;   // where the current decoding run must pause
    std::uint64_t fileStart_ = 0;
    std::uint64_t fileSize_ = 0;
    std::uint64_t fileWritten_ = 0;
    const OutputSink* out_ = nullptr;
    Status error_ = Status::Ok;

    BitReader bits_;
    PpmInput ppmInput_{bits_};
    PpmdModel ppm_;
    int ppmEscape_ = 2;
    Block block_ = Block::Lz;
    bool tablesRead_ = false;

    HuffmanDecoder mainCode_, distCode_, lowDistCode_, repLenCode_;
    std::uint8_t oldTable_[kTableSize] = {};
    std::uint32_t oldDist_[4] = {};
    std::uint32_t lastLength_ = 0;
    std::uint32_t prevLowDist_ = 0;
    std::uint32_t lowDistRepeats_ = 0;

    std::vector<FilterDef> filterDefs_;
    std::vector<PendingFilter> pending_;
    std::size_t lastFilter_ = 0;
    std::vector<std::uint8_t> filterBlock_, filterScratch_;
};

} // namespace myrar::unpack
