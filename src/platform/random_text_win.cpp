/*
 * Fills a buffer from RtlGenRandom and spells each byte as two lower-case hex digits, high half
 * first, so a byte 0x3a becomes "3a".
 */
#include "platform/random_text_win.h"

#include <windows.h>

#include <ntsecapi.h>

#include <cstdint>
#include <vector>

namespace rr::platform {

std::string randomHex(std::size_t bytes) {
    std::vector<std::uint8_t> random(bytes);
    // Zero bytes asked for also gives empty text.
    if (bytes == 0 || !RtlGenRandom(random.data(), static_cast<ULONG>(random.size()))) {
        return {};
    }
    constexpr char kHexDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(2 * bytes);
    for (std::uint8_t b : random) {
        text += kHexDigits[b >> 4];
        text += kHexDigits[b & 0xF];
    }
    return text;
}

} // namespace rr::platform
