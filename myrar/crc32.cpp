#include "crc32.h"

#include "unpack/crc32.h"

namespace myrar {

// One CRC for the whole archiver: the decompressors' table-sliced one.
std::uint32_t crc32(std::uint32_t crc, const void* data, std::size_t n) {
    unpack::Crc32 c(crc);
    c.update(static_cast<const std::uint8_t*>(data), n);
    return c.value();
}

} // namespace myrar
