/*
 * Replaces the global new and delete so tests can measure heap use. Each block carries its size in
 * a header so that delete can subtract it. held counts live bytes and peak the highest value held
 * has reached. startPeak and then peakSinceStart give the most the heap grew above its starting
 * point.
 */
#include "tests/archiver/held_memory.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<std::size_t> held{0};
std::atomic<std::size_t> peak{0};
std::atomic<std::size_t> base{0};

// Each block carries its size in front, in a header as large as malloc's alignment, so the
// caller's bytes keep that alignment.
constexpr std::size_t kHeader = alignof(std::max_align_t);

void* take(std::size_t size) {
    void* block = std::malloc(size + kHeader);
    if (block == nullptr) {
        return nullptr;
    }
    *static_cast<std::size_t*>(block) = size;
    const std::size_t now = held.fetch_add(size) + size;
    std::size_t most = peak.load();
    // Raises peak only upward: a failed exchange reloads most, and the loop ends once peak is at
    // least now.
    while (now > most && !peak.compare_exchange_weak(most, now)) {
    }
    return static_cast<char*>(block) + kHeader;
}

void give(void* p) noexcept {
    if (p == nullptr) {
        return;
    }
    void* block = static_cast<char*>(p) - kHeader;
    held.fetch_sub(*static_cast<std::size_t*>(block));
    std::free(block);
}

void* takeOrThrow(std::size_t size) {
    void* p = take(size);
    if (p == nullptr) {
        throw std::bad_alloc();
    }
    return p;
}

} // namespace

namespace rr::test {

std::size_t heldBytes() {
    return held.load();
}

void startPeak() {
    base = held.load();
    // For example, calling startPeak with 100 bytes held, then allocating and freeing 50, gives
    // peakSinceStart 50.
    peak = base.load();
}

std::size_t peakSinceStart() {
    return peak.load() - base.load();
}

} // namespace rr::test

void* operator new(std::size_t size) {
    return takeOrThrow(size);
}
void* operator new[](std::size_t size) {
    return takeOrThrow(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return take(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return take(size);
}
void operator delete(void* p) noexcept {
    give(p);
}
void operator delete[](void* p) noexcept {
    give(p);
}
// Sized deletes ignore the size passed and subtract the one stored in the header.
void operator delete(void* p, std::size_t) noexcept {
    give(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    give(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    give(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    give(p);
}
