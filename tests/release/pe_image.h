#pragma once
// The file header of a Windows executable image held in memory: the machine it is built for
// and its characteristics, the large-address-aware flag among them.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace rr::test {

struct PeFileHeader {
    std::uint16_t machine = 0;
    std::uint16_t characteristics = 0;
};

// The image's file header; none when the bytes are no PE image.
std::optional<PeFileHeader> peFileHeader(std::string_view image);

// A copy of the image without the large-address-aware flag, as if linked without it: Windows
// then gives it at most 2 GiB of addresses, as a 32-bit Windows gives every process. Empty
// when the bytes are no PE image.
std::string withoutLargeAddressAware(std::string_view image);

} // namespace rr::test
