#pragma once
// The listing reader: turns the text of a verbose listing into the entry list and each
// entry's listed details. The layout it reads is myrar/listing_format/listing_format.h.
//
// The listing carries text from the archive (its comment, file comments, entry names), so
// the reader never searches it for a pattern; it anchors on the listing's fixed structure.
// From the end: the totals line is the last line, or for a volume listed with -ve the line
// before the volume end line, and a separator line stands right before it. From the start of the
// entry block: the archive line naming exactly this archive, an empty line, the "路径名称/注释"
// line, the column title line and a separator line. Between the two separators only name and
// details line pairs and their extra lines may stand, every line laid out exactly as the writer
// lays it out, and the entries counted must agree with the totals line. A file comment may hold
// lines that look like all of these; when its lines can be taken in more than one way that gives
// other entries, nothing is believed. Anything else gives no listing. So nothing in a comment can
// add, hide or change an entry.
//
// Each line is read field by field in listing_lines.h (through line_cursor.h), and the entry
// block is found and resolved in entry_block.h; readListing anchors on the listing's end, holds
// the lines from the block's head on (held_lines.h) and checks the block against the totals.

#include "archiver/listing.h"

#include <string_view>

namespace rr::archiver {

// `archivePath` is the path exactly as it was given to the listing command.
Listing readListing(std::string_view text, std::string_view archivePath);

} // namespace rr::archiver
