#pragma once
// CRC32 (the IEEE polynomial 0xEDB88320, reflected), the checksum of RAR headers and of their
// unpacked data, and the one CRC of the whole archiver.

#include <cstddef>
#include <cstdint>

namespace myrar {

class Crc32 {
public:
    // Goes on from `previous`, the value of the bytes before; 0 starts afresh.
    explicit Crc32(std::uint32_t previous = 0) : state_(~previous) {}
    void update(const std::uint8_t* data, std::size_t size);
    std::uint32_t value() const { return ~state_; }

private:
    std::uint32_t state_;
};

// The CRC of `size` bytes, going on from `previous` (0 starts afresh).
inline std::uint32_t crc32(std::uint32_t previous, const void* data, std::size_t size) {
    Crc32 c(previous);
    c.update(static_cast<const std::uint8_t*>(data), size);
    return c.value();
}

inline std::uint32_t crc32(const std::uint8_t* data, std::size_t size) {
    return crc32(0, data, size);
}

} // namespace myrar
