/*
 * Reads and patches the file header of a PE image held in a string. One shared helper finds the
 * header past the DOS header and the PE signature, and both public functions return nothing for
 * bytes where it finds none.
 */
#include "tests/release/pe_image.h"

#include <windows.h>

#include <cstring>

namespace rr::test {

namespace {

// Where the file header starts, after the DOS header and the "PE\0\0" signature; none when
// either is missing or the header would run past the end.
std::optional<std::size_t> fileHeaderOffset(std::string_view image) {
    IMAGE_DOS_HEADER dos{};
    if (image.size() < sizeof(dos)) {
        return std::nullopt;
    }
    std::memcpy(&dos, image.data(), sizeof(dos));
    // A negative e_lfanew would become a huge offset once cast to size_t, so it is refused here.
    if (dos.e_magic != IMAGE_DOS_SIGNATURE || dos.e_lfanew < 0) {
        return std::nullopt;
    }
    const std::size_t signatureAt = static_cast<std::size_t>(dos.e_lfanew);
    DWORD signature = 0;
    // The check subtracts only after the bound test, so the sum cannot overflow; room is needed
    // for the four-byte signature and the whole file header after it.
    if (signatureAt > image.size() ||
        image.size() - signatureAt < sizeof(signature) + sizeof(IMAGE_FILE_HEADER)) {
        return std::nullopt;
    }
    std::memcpy(&signature, image.data() + signatureAt, sizeof(signature));
    if (signature != IMAGE_NT_SIGNATURE) {
        return std::nullopt;
    }
    return signatureAt + sizeof(signature);
}

} // namespace

std::optional<PeFileHeader> peFileHeader(std::string_view image) {
    std::optional<std::size_t> at = fileHeaderOffset(image);
    if (!at) {
        return std::nullopt;
    }
    IMAGE_FILE_HEADER header{};
    std::memcpy(&header, image.data() + *at, sizeof(header));
    return PeFileHeader{header.Machine, header.Characteristics};
}

std::string withoutLargeAddressAware(std::string_view image) {
    std::optional<std::size_t> at = fileHeaderOffset(image);
    if (!at) {
        return {};
    }
    // The flag is cleared in a copy, so the caller's bytes stay as they were.
    std::string copy(image);
    IMAGE_FILE_HEADER header{};
    std::memcpy(&header, copy.data() + *at, sizeof(header));
    header.Characteristics &= ~IMAGE_FILE_LARGE_ADDRESS_AWARE;
    std::memcpy(copy.data() + *at, &header, sizeof(header));
    return copy;
}

} // namespace rr::test
