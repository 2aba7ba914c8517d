// libFuzzer target: one header reader and the listing over arbitrary bytes.
// Built once per format (FUZZ_HEADER_FORMAT: 4 or 5): an input that does not begin with the
// format's signature gets it in front, so every input reaches that reader's blocks rather
// than the signature search. Built once more for the signature search itself
// (FUZZ_HEADER_FORMAT 0): every input stands behind the first bytes of an executable stub, so
// the archive, if any, is found only by the search through the stub.
#include "myrar/format/archive_reader.h"
#include "myrar/program/listing.h"
#include "myrar/program/listing_lines.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#ifndef FUZZ_HEADER_FORMAT
#error "FUZZ_HEADER_FORMAT names the archive format to fuzz (4 or 5, or 0 for the search)"
#endif

namespace {
#if FUZZ_HEADER_FORMAT == 4
const std::uint8_t* const kSignature = myrar::kRar4Signature;
constexpr std::size_t kSignatureSize = sizeof(myrar::kRar4Signature);
#elif FUZZ_HEADER_FORMAT == 5
const std::uint8_t* const kSignature = myrar::kRar5Signature;
constexpr std::size_t kSignatureSize = sizeof(myrar::kRar5Signature);
#else
// No signature at the start: the stub's first bytes.
const std::uint8_t kStubStart[] = {'M', 'Z'};
const std::uint8_t* const kSignature = kStubStart;
constexpr std::size_t kSignatureSize = sizeof(kStubStart);
#endif
constexpr std::size_t kListingCap = 64 * 1024;

// Every line of the listing ends CR LF, and nothing between holds a control byte.
void checkLines(const std::string& text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool lineEnd = (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ||
                             (text[i] == '\n' && i > 0 && text[i - 1] == '\r');
        if (static_cast<unsigned char>(text[i]) < 0x20 && !lineEnd) {
            __builtin_trap();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> bytes;
    if (FUZZ_HEADER_FORMAT == 0 || size < kSignatureSize ||
        std::memcmp(data, kSignature, kSignatureSize) != 0) {
        bytes.assign(kSignature, kSignature + kSignatureSize);
    }
    bytes.insert(bytes.end(), data, data + size);

    myrar::MemorySource source(bytes.data(), bytes.size());
    myrar::ArchiveReader reader;
    // No password: encrypted headers stop at once instead of spending the key derivation.
    if (reader.open(source, std::nullopt) != myrar::Status::Ok) {
        return 0;
    }
    myrar::Entry e;
    for (std::size_t steps = 0; reader.next(e) == myrar::Status::Ok; ++steps) {
        if (steps > bytes.size()) {
            __builtin_trap(); // a walk must consume bytes at every step
        }
        myrar::displayName(e);
        myrar::formatDetails(e);
    }

    // The whole listing, comments unpacked, under a cap small enough to be met: what goes out
    // never passes it, and no line holds a control byte.
    myrar::ListingOptions options;
    options.maxBytes = kListingCap;
    myrar::CommandOutput output;
    std::size_t written = 0;
    output.spill = [&](const std::string& piece) {
        written += piece.size();
        checkLines(piece);
    };
    myrar::listSource(source, "fuzz.rar", std::nullopt, output, options);
    written += output.out.size();
    checkLines(output.out);
    if (written > kListingCap) {
        __builtin_trap();
    }
    return 0;
}
