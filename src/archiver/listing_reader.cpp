#include "archiver/listing_reader.h"

#include "archiver/entry_block.h"
#include "archiver/held_lines.h"
#include "archiver/listing_lines.h"
#include "myrar/listing_format/listing_format.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>
#include <utility>

namespace rr::archiver {

namespace {

namespace format = myrar::listing_format;

// Where the last `count` lines of the text begin (0 when it has no more).
std::size_t startOfLastLines(std::string_view text, std::size_t count) {
    const std::string_view lineEnd = format::kLineEnd;
    std::size_t end = text.size();
    if (end >= lineEnd.size() && text.substr(end - lineEnd.size()) == lineEnd) {
        end -= lineEnd.size(); // the last line's own end
    }
    for (; count > 0; --count) {
        const std::size_t before = end < lineEnd.size() ? std::string_view::npos
                                                        : text.rfind(lineEnd, end - lineEnd.size());
        if (before == std::string_view::npos) {
            return 0;
        }
        if (count == 1) {
            return before + lineEnd.size();
        }
        end = before;
    }
    return 0;
}

// The lines after an entry block, at most: the separator, the totals line and the volume end
// line; or instead the archive line, the no-entries line and the volume end line.
constexpr std::size_t kTailLines = 3;

// The reader holds some 40 bytes of bookkeeping for every line of an entry block. An entry
// takes a name line and a details line of some 80 bytes, so myrar's lines average more than
// this; a block of fewer bytes a line is mostly empty lines, which only comments bring, and is
// refused before any of that is held.
constexpr std::size_t kLeastBytesPerLine = 16;

Listing noListing() {
    return Listing::failed(ListingFailure::kUnreadable);
}

void describeArchive(Listing& listing, const format::ArchiveKind& kind) {
    listing.isVolume = kind.volume;
    listing.isSolid = kind.solid;
    listing.isSelfExtracting = kind.selfExtracting;
}

} // namespace

Listing readListing(std::string_view text, std::string_view archivePath) {
    // myrar writes no more than this: a larger text is not its listing.
    if (text.size() > format::kMaxListingBytes || archivePath.empty()) {
        return noListing();
    }
    // Only the entry block and the last lines, which tell how the listing ends, are held line
    // by line; and not even they when there are far more lines than an entry block has.
    const std::string_view from = text.substr(
        std::min(firstEntryBlockHead(text, archivePath), startOfLastLines(text, kTailLines)));
    if (HeldLines::countLines(from) > kTailLines + from.size() / kLeastBytesPerLine) {
        return noListing();
    }
    const HeldLines lines(from);
    if (lines.size() < 2) {
        return noListing();
    }
    std::size_t last = lines.size() - 1;

    Listing listing = Listing::of({});
    // The volume end line stands after the totals line, outside anything the archive's text
    // can reach; it is believed only after a volume's totals line, checked below.
    std::optional<bool> moreVolumes = readVolumeEnd(lines[last]);
    if (moreVolumes) {
        if (last < 2) {
            return noListing();
        }
        --last;
    }
    if (!moreVolumes && lines[last] == format::kNoEntriesLine) {
        std::optional<format::ArchiveKind> kind = readArchiveLine(lines[last - 1], archivePath);
        if (!kind) {
            return noListing();
        }
        describeArchive(listing, *kind);
        return listing;
    }

    std::optional<TotalsLine> totals = readTotals(lines[last]);
    if (!totals || lines[last - 1] != format::kSeparator) {
        return noListing();
    }
    std::optional<EntryBlock> block = readEntryBlock(lines, last - 1, archivePath, totals->count);
    if (!block) {
        return noListing();
    }
    format::ArchiveKind kind =
        *readArchiveLine(lines[block->opening - (kHeadLines - 1)], archivePath);
    if (kind.volume != totals->volumeNumber.has_value()) {
        return noListing();
    }
    if (moreVolumes && !kind.volume) {
        return noListing();
    }
    std::uint64_t counted = 0;
    for (const ListedEntry& entry : block->entries) {
        if (entry.continuation != Continuation::kFromPrevious &&
            entry.continuation != Continuation::kBoth) {
            ++counted;
        }
    }
    if (counted != totals->count) {
        return noListing();
    }
    if (totals->volumeNumber) {
        if (*totals->volumeNumber > static_cast<std::uint64_t>(std::numeric_limits<int>::max())) {
            return noListing();
        }
        listing.volumeNumber = static_cast<int>(*totals->volumeNumber);
    }
    describeArchive(listing, kind);
    listing.moreVolumes = moreVolumes;
    listing.entries = std::move(block->entries);
    return listing;
}

} // namespace rr::archiver
