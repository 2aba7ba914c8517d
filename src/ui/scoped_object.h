/*
 * Applies single ownership to any handle type, with the release function fixed as a template
 * parameter so each alias frees its own kind: brushes and fonts through DeleteObject, icons
 * through DestroyIcon. Moving hands the handle over and empties the source, and reset releases the
 * old handle before it stores the new one.
 */
#pragma once
// Owns one handle of the windowing system (a brush, a font, an icon) and releases it once.

#include <windows.h>

namespace rr::ui {

template <typename Handle, auto Release> class ScopedObject {
public:
    ScopedObject() = default;
    explicit ScopedObject(Handle handle) : handle_(handle) {}
    ~ScopedObject() { reset(); }
    ScopedObject(const ScopedObject&) = delete;
    ScopedObject& operator=(const ScopedObject&) = delete;
    ScopedObject(ScopedObject&& other) noexcept : handle_(other.release()) {}
    ScopedObject& operator=(ScopedObject&& other) noexcept {
        if (this != &other) {
            reset(other.release());
        }
        return *this;
    }

    Handle get() const { return handle_; }
    Handle release() {
        Handle handle = handle_;
        handle_ = nullptr;
        return handle;
    }
    // Release is called only for a non-null handle, so an empty object never calls it.
    void reset(Handle handle = nullptr) {
        if (handle_ != nullptr) {
            Release(handle_);
        }
        handle_ = handle;
    }

private:
    Handle handle_ = nullptr;
};

using ScopedBrush = ScopedObject<HBRUSH, DeleteObject>;
using ScopedFont = ScopedObject<HFONT, DeleteObject>;
using ScopedIcon = ScopedObject<HICON, DestroyIcon>;

} // namespace rr::ui
