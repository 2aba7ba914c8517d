/*
 * Holds one GDI brush with sole ownership. Moving hands the handle over and leaves the source
 * empty, reset deletes the held brush before it stores another, and the destructor resets to
 * empty, so only the last holder deletes the brush.
 */
#pragma once
// Owns a GDI brush and deletes it once.

#include <windows.h>

namespace rr::ui {

class ScopedBrush {
public:
    ScopedBrush() = default;
    explicit ScopedBrush(HBRUSH brush) : brush_(brush) {}
    ~ScopedBrush() { reset(); }
    ScopedBrush(const ScopedBrush&) = delete;
    ScopedBrush& operator=(const ScopedBrush&) = delete;
    ScopedBrush(ScopedBrush&& other) noexcept : brush_(other.release()) {}
    ScopedBrush& operator=(ScopedBrush&& other) noexcept {
        if (this != &other) {
            reset(other.release());
        }
        return *this;
    }

    HBRUSH get() const { return brush_; }
    // Gives up ownership without deleting the brush; the caller then owns it.
    HBRUSH release() {
        HBRUSH brush = brush_;
        brush_ = nullptr;
        return brush;
    }
    void reset(HBRUSH brush = nullptr) {
        if (brush_ != nullptr) {
            DeleteObject(brush_);
        }
        brush_ = brush;
    }

private:
    HBRUSH brush_ = nullptr;
};

} // namespace rr::ui
