#pragma once
// Each kind of line of a verbose listing, read exactly as myrar writes it (the writer's side
// is myrar/program/listing_lines.h, the layout myrar/listing_format/listing_format.h). A line
// read here is one that has the line's form; whether it stands where that line belongs is the
// entry block's question (entry_block.h).

#include "archiver/listing.h"
#include "myrar/listing_format/listing_format.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace rr::archiver {

// What a details line tells of its entry.
struct DetailsLine {
    std::optional<std::uint64_t> size;
    std::uint64_t packedSize = 0;
    Continuation continuation = Continuation::kNone;
    std::string_view checksum;
};

std::optional<DetailsLine> readDetails(std::string_view line);

// myrar shows no control byte in a name, so a line holding one is not its name line: a name
// that tried to carry a line end of its own.
bool isNameLine(std::string_view line);

bool startsFileComment(std::string_view line);

// A details line starts so too, but is never a stream line.
bool startsStreamLine(std::string_view line);

// What the totals line says: the entries counted and, for a volume, its number.
struct TotalsLine {
    std::uint64_t count = 0;
    std::optional<std::uint64_t> volumeNumber;
};

std::optional<TotalsLine> readTotals(std::string_view line);

// The archive line for this archive: its words, a space and the path.
std::optional<myrar::listing_format::ArchiveKind> readArchiveLine(std::string_view line,
                                                                  std::string_view archivePath);

// The line after a volume's totals line: whether another volume follows; empty for any other
// line.
std::optional<bool> readVolumeEnd(std::string_view line);

} // namespace rr::archiver
