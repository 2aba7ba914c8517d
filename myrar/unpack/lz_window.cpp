/*
 * Allocates the ring buffer behind LzWindow and copies ranges out of it, splitting any range that
 * wraps past the buffer's end.
 */
#include "myrar/unpack/lz_window.h"

#include <cstring>
#include <new>

namespace myrar::unpack {

bool LzWindow::init(std::uint64_t size) {
    if (size > kMaxSize) {
        return false;
    }
    // Example: 300000 bytes exceed 262144, so the window doubles to 524288.
    std::uint64_t want = kMinSize;
    while (want < size) {
        want <<= 1;
    }
    // An existing buffer of the same size is reused; only a different size reallocates, and a
    // failed allocation leaves no buffer.
    if (!data_ || want != mask_ + 1) {
        data_.reset(new (std::nothrow) std::uint8_t[want]);
        if (!data_) {
            mask_ = 0;
            return false;
        }
        mask_ = want - 1;
    }
    reset();
    return true;
}

void LzWindow::reset() {
    pos_ = 0;
}

void LzWindow::read(std::uint64_t from, std::size_t size, std::uint8_t* out) const {
    while (size > 0) {
        std::size_t at = from & mask_;
        std::size_t piece = size;
        // A range that crosses the end is copied in two parts, the second from offset 0.
        if (at + piece > mask_ + 1) {
            piece = mask_ + 1 - at;
        }
        std::memcpy(out, data_.get() + at, piece);
        out += piece;
        from += piece;
        size -= piece;
    }
}

void LzWindow::emit(std::uint64_t from, std::uint64_t to, const OutputSink& sink) const {
    while (from < to) {
        std::size_t at = from & mask_;
        std::uint64_t piece = to - from;
        if (at + piece > mask_ + 1) {
            piece = mask_ + 1 - at;
        }
        sink(data_.get() + at, static_cast<std::size_t>(piece));
        from += piece;
    }
}

} // namespace myrar::unpack
