#pragma once
// The verbose listing (`v`) and the comment command (`cw`), writing into strings so that
// tests see exactly the bytes the console gets. All text is code page 936, lines end CR LF.

#include "myrar/format/archive_entry.h"
#include "myrar/format/byte_source.h"
#include "myrar/listing_format/listing_format.h"

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string>

namespace myrar {

struct CommandOutput {
    std::string out; // standard output
    std::string err; // error output
    // When set, a long listing hands what is complete of `out` over in pieces of some 64 KiB
    // and keeps only the rest, so memory stays bounded whatever the archive holds. The bytes
    // handed over and then left in `out` are those an unset `spill` leaves in `out` alone.
    std::function<void(const std::string&)> spill;
};

// The two banner lines of our own, each with its CR LF, after the leading empty line.
std::string bannerLines();

struct ListingOptions {
    // After a volume's totals line, the line telling from its end record whether another
    // volume follows (-ve).
    bool volumeEnd = false;
    // File comments and stream lines after their entries; left out with -vb.
    bool extraLines = true;
    // The most bytes the listing takes, spilled pieces included. Past it the listing stops
    // where it is and the exit code is kExitTooLarge, so no archive, however its comments
    // expand, costs more output or memory than this.
    std::size_t maxBytes = listing_format::kMaxListingBytes;
};

// Lists the archive at path; returns the exit code.
int listArchive(const std::string& path, const std::optional<std::string>& password,
                CommandOutput& output, const ListingOptions& options = {});

// Lists the archive `source` holds, naming it `path` on its archive line.
int listSource(ByteSource& source, const std::string& path,
               const std::optional<std::string>& password, CommandOutput& output,
               const ListingOptions& options = {});

// What cw needs from the system besides reading the archive.
struct CommentTarget {
    bool (*exists)(const std::string& path);
    // Asks whether to overwrite; false when there is no console to ask or the answer is no.
    bool (*confirmOverwrite)(const std::string& question);
    bool (*write)(const std::string& path, const std::string& bytes);
};

int writeComment(const std::string& path, const std::string& destination,
                 const std::optional<std::string>& password, const CommentTarget& target,
                 CommandOutput& output);

// Pieces of a details line, exposed for tests.
std::string formatDetails(const Entry& e);
std::string formatTime(const Entry& e);
char dictionaryLetter(std::uint64_t dictionarySize);
std::string displayName(const Entry& e);

} // namespace myrar
