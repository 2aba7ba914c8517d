/*
 * Sub-allocates the memory of a PPMd model inside one zeroed block, addressing it by 32-bit
 * offsets with offset 0 as null. reserve() gets the block and clear() divides it into a text area
 * growing up from start_ and a units area. Within the units area, loUnit_ hands out blocks upwards
 * and allocContext() takes single units downwards from hiUnit_. Freed blocks go onto singly linked
 * lists, one per size class. When the lists and the gap run dry, allocUnitsRare() glues adjacent
 * free blocks from time to time, splits a larger block or takes units from the top of the text
 * area.
 */
#include "myrar/unpack/ppmd_h_heap.h"

#include <cstdlib>

namespace myrar::unpack {
namespace {

constexpr std::uint32_t kMegabyte = 1u << 20;
// Offset 0 is the null place; the unit there doubles as the list head while free blocks
// are glued together. A zeroed unit above the block stops the glue walk at the top.
constexpr std::uint32_t kBottomGuard = PpmdHeap::kUnitSize;
constexpr std::uint32_t kTopGuard = 2 * PpmdHeap::kUnitSize;
// Free-block marks used only while gluing.
constexpr std::uint16_t kFreeStamp = 0xFFFF;
constexpr std::uint32_t kMaxGluedUnits = 0x10000;
constexpr int kGlueInterval = 255;

std::uint32_t bytesOf(std::uint32_t units) {
    return units * PpmdHeap::kUnitSize;
}

} // namespace

void PpmdHeap::FreeDeleter::operator()(std::uint8_t* p) const {
    std::free(p);
}

// The first classes are 1, 2, 3 and 4 units, then 6, 8, 10 and 12, then 15, 18, 21 and 24, then
// 28, 32 and onwards in steps of 4.
PpmdHeap::PpmdHeap() {
    // Block sizes of the free lists: 1-4 by one unit, then steps of 2, 3 and 4 units.
    int i = 0;
    std::uint32_t units = 1;
    for (; i < 4; ++i, units += 1) {
        indexToUnits_[i] = static_cast<std::uint8_t>(units);
    }
    for (++units; i < 8; ++i, units += 2) {
        indexToUnits_[i] = static_cast<std::uint8_t>(units);
    }
    for (++units; i < 12; ++i, units += 3) {
        indexToUnits_[i] = static_cast<std::uint8_t>(units);
    }
    for (++units; i < kIndexCount; ++i, units += 4) {
        indexToUnits_[i] = static_cast<std::uint8_t>(units);
    }
    // unitsToIndex_ maps a unit count less one to the smallest class that holds it: 5 and 6 units
    // both map to index 4 (6 units), and 7 maps to index 5.
    int index = 0;
    for (std::uint32_t k = 0; k < 128; ++k) {
        if (indexToUnits_[index] < k + 1) {
            ++index;
        }
        unitsToIndex_[k] = static_cast<std::uint8_t>(index);
    }
}

bool PpmdHeap::reserve(std::uint32_t megabytes) {
    if (megabytes == 0 || megabytes > kMaxMegabytes) {
        return false;
    }
    std::uint32_t size = megabytes * kMegabyte;
    // A request for the same size keeps the block as it is and does not call clear().
    if (size == size_ && mem_) {
        return true;
    }
    release();
    std::uint32_t total = kBottomGuard + size + kTopGuard;
    // The block is zeroed, so the guard units start out zero as well.
    mem_.reset(static_cast<std::uint8_t*>(std::calloc(total, 1)));
    if (!mem_) {
        return false;
    }
    total_ = total;
    size_ = size;
    start_ = kBottomGuard;
    end_ = start_ + size_;
    clear();
    return true;
}

void PpmdHeap::release() {
    mem_.reset();
    total_ = 0;
    size_ = 0;
}

void PpmdHeap::clear() {
    std::memset(freeList_, 0, sizeof(freeList_));
    broken_ = false;
    text_ = start_;
    // Seven eighths of the size, rounded down to a multiple of 7 units, form the units area at the
    // top; the part below unitsStart_ holds text.
    std::uint32_t unitsBytes = bytesOf(size_ / 8 / kUnitSize * 7);
    unitsStart_ = start_ + size_ - unitsBytes;
    loUnit_ = unitsStart_;
    hiUnit_ = end_;
    glueCount_ = 0;
}

bool PpmdHeap::putText(std::uint8_t symbol) {
    set8(text_++, symbol);
    // False once the text reaches the units area.
    return text_ < unitsStart_;
}

void PpmdHeap::move(std::uint32_t to, std::uint32_t from, std::uint32_t bytes) {
    // A move that reaches outside the block calls fault() and copies nothing.
    if (to > total_ || from > total_ || bytes > total_ - to || bytes > total_ - from) {
        fault();
        return;
    }
    std::memmove(mem_.get() + to, mem_.get() + from, bytes);
}

// Each free list is threaded through the first 4 bytes of its blocks; removeNode() expects a
// non-empty list.
void PpmdHeap::insertNode(std::uint32_t block, int index) {
    set32(block, freeList_[index]);
    freeList_[index] = block;
}

std::uint32_t PpmdHeap::removeNode(int index) {
    std::uint32_t block = freeList_[index];
    freeList_[index] = get32(block);
    return block;
}

void PpmdHeap::splitBlock(std::uint32_t block, int oldIndex, int newIndex) {
    std::uint32_t diff = indexToUnits_[oldIndex] - indexToUnits_[newIndex];
    std::uint32_t p = block + bytesOf(indexToUnits_[newIndex]);
    // Example: cutting 3 units from a 12-unit block leaves 9. No class has 9 units, so an 8-unit
    // block and a 1-unit block go onto the lists.
    int i = unitsToIndex_[diff - 1];
    if (indexToUnits_[i] != diff) {
        --i;
        insertNode(p, i);
        p += bytesOf(indexToUnits_[i]);
        diff -= indexToUnits_[i];
    }
    insertNode(p, unitsToIndex_[diff - 1]);
}

// Free blocks are gathered in one ring, neighbours in memory merged, and the results cut
// back into list sizes. Block layout while gluing: stamp(2) units(2) next(4) prev(4).
void PpmdHeap::glueFreeBlocks() {
    const std::uint32_t head = 0;
    auto next = [&](std::uint32_t b) { return get32(b + 4); };
    auto prev = [&](std::uint32_t b) { return get32(b + 8); };
    auto setNext = [&](std::uint32_t b, std::uint32_t v) { set32(b + 4, v); };
    auto setPrev = [&](std::uint32_t b, std::uint32_t v) { set32(b + 8, v); };
    auto unlink = [&](std::uint32_t b) {
        setNext(prev(b), next(b));
        setPrev(next(b), prev(b));
    };

    // Zeroing the first byte at loUnit_ keeps the unused gap from reading as a free stamp.
    if (loUnit_ != hiUnit_) {
        set8(loUnit_, 0);
    }
    setNext(head, head);
    setPrev(head, head);
    for (int i = 0; i < kIndexCount; ++i) {
        while (freeList_[i] != 0) {
            std::uint32_t b = removeNode(i);
            // Insert right after the head.
            std::uint32_t after = next(head);
            setPrev(b, head);
            setNext(b, after);
            setPrev(after, b);
            setNext(head, b);
            set16(b, kFreeStamp);
            set16(b + 2, indexToUnits_[i]);
        }
    }
    for (std::uint32_t b = next(head); b != head && !broken_; b = next(b)) {
        for (;;) {
            std::uint32_t units = get16(b + 2);
            std::uint32_t neighbour = b + bytesOf(units);
            // Merging stops at a block without the stamp, and before the unit count would overflow
            // its 16-bit field.
            if (get16(neighbour) != kFreeStamp || units + get16(neighbour + 2) >= kMaxGluedUnits) {
                break;
            }
            unlink(neighbour);
            set16(b + 2, static_cast<std::uint16_t>(units + get16(neighbour + 2)));
        }
    }
    // b is read again from the head each round, because unlink() has removed it from the ring.
    for (std::uint32_t b = next(head); b != head && !broken_; b = next(head)) {
        unlink(b);
        std::uint32_t units = get16(b + 2);
        // Merged runs are cut into 128-unit blocks for the last list; whatever remains goes to the
        // list of its size.
        for (; units > 128; units -= 128, b += bytesOf(128)) {
            insertNode(b, kIndexCount - 1);
        }
        int i = unitsToIndex_[units - 1];
        // A remainder that falls between classes is split into the class below it and a small
        // tail; lists 0-3 hold 1-4 units, so the tail's index is its size less one.
        if (indexToUnits_[i] != units) {
            --i;
            std::uint32_t rest = units - indexToUnits_[i];
            insertNode(b + bytesOf(units - rest), static_cast<int>(rest) - 1);
        }
        insertNode(b, i);
    }
}

std::uint32_t PpmdHeap::allocUnitsRare(int index) {
    // Gluing runs whenever the counter is zero: at the first rare allocation, and again after the
    // larger lists have run empty kGlueInterval times.
    if (glueCount_ == 0) {
        glueCount_ = kGlueInterval;
        glueFreeBlocks();
        if (freeList_[index] != 0) {
            return removeNode(index);
        }
    }
    int i = index;
    do {
        // When no larger free block exists, units come off the top of the text area, but only if
        // more than the request lies between; 0 means no memory is left.
        if (++i == kIndexCount) {
            --glueCount_;
            std::uint32_t bytes = bytesOf(indexToUnits_[index]);
            if (unitsStart_ - text_ > bytes) {
                unitsStart_ -= bytes;
                return unitsStart_;
            }
            return 0;
        }
    } while (freeList_[i] == 0);
    std::uint32_t block = removeNode(i);
    splitBlock(block, i, index);
    return block;
}

std::uint32_t PpmdHeap::allocUnits(std::uint32_t units) {
    int index = unitsToIndex_[units - 1];
    if (freeList_[index] != 0) {
        return removeNode(index);
    }
    std::uint32_t block = loUnit_;
    std::uint32_t bytes = bytesOf(indexToUnits_[index]);
    // Otherwise the gap between loUnit_ and hiUnit_ serves the request, rounded up to the class
    // size.
    if (hiUnit_ - loUnit_ >= bytes) {
        loUnit_ += bytes;
        return block;
    }
    return allocUnitsRare(index);
}

std::uint32_t PpmdHeap::allocContext() {
    if (hiUnit_ != loUnit_) {
        // Context units come off the top of the gap, working downwards towards loUnit_.
        return hiUnit_ -= kUnitSize;
    }
    if (freeList_[0] != 0) {
        return removeNode(0);
    }
    return allocUnitsRare(0);
}

std::uint32_t PpmdHeap::expandUnits(std::uint32_t old, std::uint32_t oldUnits) {
    int i0 = unitsToIndex_[oldUnits - 1];
    int i1 = unitsToIndex_[oldUnits];
    // Within the same class, the block already has room: 5 units grow to 6 in place.
    if (i0 == i1) {
        return old;
    }
    std::uint32_t block = allocUnits(oldUnits + 1);
    // On failure, 0 is returned and the old block stays allocated and intact.
    if (block != 0) {
        move(block, old, bytesOf(oldUnits));
        insertNode(old, i0);
    }
    return block;
}

std::uint32_t PpmdHeap::shrinkUnits(std::uint32_t old, std::uint32_t oldUnits,
                                    std::uint32_t newUnits) {
    int i0 = unitsToIndex_[oldUnits - 1];
    int i1 = unitsToIndex_[newUnits - 1];
    if (i0 == i1) {
        return old;
    }
    // A free block of the smaller class takes the data; otherwise the old block keeps its start
    // and its surplus returns to the lists.
    if (freeList_[i1] != 0) {
        std::uint32_t block = removeNode(i1);
        move(block, old, bytesOf(newUnits));
        insertNode(old, i0);
        return block;
    }
    splitBlock(old, i0, i1);
    return old;
}

void PpmdHeap::freeUnits(std::uint32_t block, std::uint32_t units) {
    insertNode(block, unitsToIndex_[units - 1]);
}

} // namespace myrar::unpack
