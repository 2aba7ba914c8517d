#pragma once
// The entry block of a listing: the name and details lines of its entries, with their extra
// lines, between the separator that closes its head and the separator above the totals line.
// It is found by its head, which names this archive, and read only when its lines can be
// taken in one way alone that gives the totals line's count, so nothing in a comment can add,
// hide or change an entry.

#include "archiver/held_lines.h"
#include "archiver/listing.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace rr::archiver {

// The five lines that open an entry block: the archive line for this archive, an empty line,
// the path title, the column title and a separator.
constexpr std::size_t kHeadLines = 5;

// Where the first head of an entry block begins (its archive line), or npos. Nothing above it
// can be part of the block, so those lines (the banner, an archive comment of any length) are
// read once and never held.
std::size_t firstEntryBlockHead(std::string_view text, std::string_view archivePath);

struct EntryBlock {
    // The line of the separator that closes the block's head.
    std::size_t opening = 0;
    std::vector<ListedEntry> entries;
};

// The block that ends at the separator on line `closing`, whose entries, those continued from
// an earlier volume aside, must number `counted`; nothing when no head opens one, more than one
// might, or its lines can be taken in ways that give other entries.
std::optional<EntryBlock> readEntryBlock(const HeldLines& lines, std::size_t closing,
                                         std::string_view archivePath, std::uint64_t counted);

} // namespace rr::archiver
