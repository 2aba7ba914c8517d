#pragma once
// The verbose listing (`v`): the archive's entries, read header by header, laid out as
// myrar/listing_format says (each line made in listing_lines.h).

#include "myrar/format/byte_source.h"
#include "myrar/listing_format/listing_format.h"
#include "myrar/program/command_output.h"
#include "myrar/program/spill_buffer.h"

#include <cstddef>
#include <optional>
#include <string>

namespace myrar {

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

// Lists the archive at path into `out`, which may hold listings before it and bounds them all
// (options.maxBytes is then `out`'s to keep); error messages go into output.err.
int listArchive(const std::string& path, const std::optional<std::string>& password,
                SpillBuffer& out, CommandOutput& output, const ListingOptions& options = {});

// Lists the archive `source` holds, naming it `path` on its archive line.
int listSource(ByteSource& source, const std::string& path,
               const std::optional<std::string>& password, CommandOutput& output,
               const ListingOptions& options = {});

} // namespace myrar
