#pragma once
// The memory of the order-n text model: one block carved into 12-byte units, with the
// model's text growing from the bottom and its contexts and statistics taken as units from
// the top. Places are 32-bit offsets into the block, so the layout (and with it the moment
// the model runs out of memory and restarts) is the same as the compressor's.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

namespace myrar::unpack {

class PpmdHeap {
public:
    static constexpr std::uint32_t kUnitSize = 12;
    static constexpr int kIndexCount = 38;
    // The block header asks for 1 to 256 MiB; that range is also our cap.
    static constexpr std::uint32_t kMaxMegabytes = 256;

    PpmdHeap();

    // Makes the block `megabytes` MiB large (kept when the size is unchanged). False when
    // the size is out of range or the memory cannot be had.
    bool reserve(std::uint32_t megabytes);
    void release();
    bool reserved() const { return size_ != 0; }

    // Forgets every allocation: the text starts at the bottom again.
    void clear();

    std::uint32_t allocContext();
    std::uint32_t allocUnits(std::uint32_t units);
    std::uint32_t expandUnits(std::uint32_t old, std::uint32_t oldUnits);
    std::uint32_t shrinkUnits(std::uint32_t old, std::uint32_t oldUnits, std::uint32_t newUnits);
    void freeUnits(std::uint32_t block, std::uint32_t units);

    // The model's text: symbols written one after the other below the units.
    std::uint32_t text() const { return text_; }
    bool putText(std::uint8_t symbol);
    void unputText() { --text_; }
    std::uint32_t end() const { return end_; }

    // Raw access. Every place is checked against the block; a stray one reads zeros and
    // marks the heap broken instead of touching memory outside it.
    std::uint8_t get8(std::uint32_t at) const {
        if (at >= total_) {
            return fault();
        }
        return mem_[at];
    }
    void set8(std::uint32_t at, std::uint8_t v) {
        if (at >= total_) {
            fault();
            return;
        }
        mem_[at] = v;
    }
    std::uint16_t get16(std::uint32_t at) const {
        if (at > total_ - 2) {
            return fault();
        }
        std::uint16_t v;
        std::memcpy(&v, mem_.get() + at, 2);
        return v;
    }
    void set16(std::uint32_t at, std::uint16_t v) {
        if (at > total_ - 2) {
            fault();
            return;
        }
        std::memcpy(mem_.get() + at, &v, 2);
    }
    std::uint32_t get32(std::uint32_t at) const {
        if (at > total_ - 4) {
            return fault();
        }
        std::uint32_t v;
        std::memcpy(&v, mem_.get() + at, 4);
        return v;
    }
    void set32(std::uint32_t at, std::uint32_t v) {
        if (at > total_ - 4) {
            fault();
            return;
        }
        std::memcpy(mem_.get() + at, &v, 4);
    }
    void move(std::uint32_t to, std::uint32_t from, std::uint32_t bytes);

    bool broken() const { return broken_; }
    void markBroken() { broken_ = true; }

private:
    struct FreeDeleter {
        void operator()(std::uint8_t* p) const;
    };

    std::uint8_t fault() const {
        broken_ = true;
        return 0;
    }
    void insertNode(std::uint32_t block, int index);
    std::uint32_t removeNode(int index);
    void splitBlock(std::uint32_t block, int oldIndex, int newIndex);
    std::uint32_t allocUnitsRare(int index);
    void glueFreeBlocks();

    std::unique_ptr<std::uint8_t[], FreeDeleter> mem_;
    std::uint32_t total_ = 0; // bytes held, guard units included
    std::uint32_t size_ = 0;  // bytes the model may use
    std::uint32_t start_ = 0;
    std::uint32_t end_ = 0;
    std::uint32_t text_ = 0;
    std::uint32_t unitsStart_ = 0;
    std::uint32_t loUnit_ = 0;
    std::uint32_t hiUnit_ = 0;
    int glueCount_ = 0;
    std::uint32_t freeList_[kIndexCount] = {};
    mutable bool broken_ = false;

    std::uint8_t indexToUnits_[kIndexCount];
    std::uint8_t unitsToIndex_[128];
};

} // namespace myrar::unpack
