#pragma once
// The lines of the verbose listing, each made from what the archive's headers say and laid out
// as myrar/listing_format says. Text from the archive never brings a control byte into a line.
// Every function but formatDetails gives its lines with their CR LF.

#include "myrar/format/archive_entry.h"

#include <cstdint>
#include <optional>
#include <string>

namespace myrar {

// The empty line and the archive line.
std::string archiveHead(const ArchiveInfo& info, const std::string& path);

// From the empty line after the archive line to the separator above the first entry.
std::string entryBlockHead();

// An entry's two lines: nameLine, then formatDetails and a line end.
std::string nameLine(const Entry& e);
std::string formatDetails(const Entry& e);

// What may follow an entry's details line.
std::string fileCommentLines(const std::string& text);
std::string streamLine(const Entry& e);

// The comment's lines; cut at the first Ctrl-Z.
std::string commentLines(std::string text);

// Entries counted (none continued from an earlier volume), their sizes and packed sizes, and
// for a volume its number.
std::string totalsLine(std::uint64_t count, std::uint64_t totalSize, std::uint64_t totalPacked,
                       std::optional<std::uint64_t> volumeNumber);

// Pieces of those lines, exposed for tests.
std::string formatTime(const Entry& e);
char dictionaryLetter(std::uint64_t dictionarySize);
std::string displayName(const Entry& e);

} // namespace myrar
