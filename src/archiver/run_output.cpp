/*
 * Splits one run's output into each archive's listing and exit code at the end lines opening with
 * the run's key, and turns one such piece into a Listing. splitRunOutput cuts the output in order;
 * listingOf then reads a piece with readListing and uses failureOfExitCode to say why a listing
 * was refused or how a read one ended.
 */
#include "archiver/run_output.h"

#include "archiver/listing_reader.h"
#include "myrar/listing_format/exit_codes.h"
#include "myrar/listing_format/listing_format.h"

#include <optional>
#include <string>

namespace rr::archiver {

namespace {

namespace format = myrar::listing_format;

// myrar's exit codes are small; more digits are no code of its.
constexpr std::size_t kMostCodeDigits = 3;

// The exit code standing in `text` up to its line end; nothing when the line is not one.
std::optional<std::uint32_t> readCode(std::string_view text) {
    const std::size_t end = text.find(format::kLineEnd);
    // The code must be one to kMostCodeDigits bytes before a line end, so the value stays under
    // 1000: "12" then the line end gives 12, while an empty line, four digits or no line end give
    // nothing.
    if (end == 0 || end == std::string_view::npos || end > kMostCodeDigits) {
        return std::nullopt;
    }
    std::uint32_t code = 0;
    for (char c : text.substr(0, end)) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        code = code * 10 + static_cast<std::uint32_t>(c - '0');
    }
    return code;
}

} // namespace

std::vector<ToldArchive> splitRunOutput(std::string_view output, std::string_view endKey,
                                        std::size_t archives) {
    std::vector<ToldArchive> told;
    // A key not of the end key's form gives no archives at all.
    if (!format::isEndKey(endKey)) {
        return told;
    }
    const std::string opening = format::endLineOpening(endKey);
    std::size_t start = 0;
    // Stops at the count asked for, or at the first opening not followed by a whole code line, so
    // every archive from there on is left out.
    while (told.size() < archives) {
        const std::size_t at = output.find(opening, start);
        if (at == std::string_view::npos) {
            break;
        }
        const std::string_view rest = output.substr(at + opening.size());
        const std::optional<std::uint32_t> code = readCode(rest);
        if (!code) {
            break;
        }
        // Each listing is the text from just past the previous end line up to this one's opening.
        told.push_back({output.substr(start, at - start), *code});
        // The line end is there, since readCode found it; the next listing starts just past it.
        start = at + opening.size() + rest.find(format::kLineEnd) + format::kLineEnd.size();
    }
    return told;
}

ListingFailure failureOfExitCode(std::uint32_t exitCode) {
    switch (exitCode) {
    case myrar::kExitCannotOpen:
        return ListingFailure::kCannotOpen;
    case myrar::kExitNotArchive:
        return ListingFailure::kNotArchive;
    case myrar::kExitDamaged:
        return ListingFailure::kDamaged;
    case myrar::kExitPassword:
        return ListingFailure::kPassword;
    case myrar::kExitUnsupported:
        return ListingFailure::kUnsupported;
    case myrar::kExitTooLarge:
        return ListingFailure::kTooLarge;
    default:
        return ListingFailure::kUnreadable;
    }
}

Listing listingOf(const ToldArchive& told, std::string_view archivePath) {
    // These two codes mean the archiver stopped part way, so the text is never read.
    if (told.exitCode == myrar::kExitTooLarge || told.exitCode == myrar::kExitUnsupported) {
        return Listing::failed(failureOfExitCode(told.exitCode));
    }
    Listing listing = readListing(told.listing, archivePath);
    // A text that reads as no listing takes its failure from the exit code, kUnreadable where the
    // code names none.
    if (listing.failure == ListingFailure::kUnreadable) {
        return Listing::failed(failureOfExitCode(told.exitCode));
    }
    // A listing that was read keeps its entries, and any exit code other than kExitOk is recorded
    // as how it ended.
    if (listing.read() && told.exitCode != myrar::kExitOk) {
        listing.endedWith = failureOfExitCode(told.exitCode);
    }
    return listing;
}

} // namespace rr::archiver
