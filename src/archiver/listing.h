#pragma once
// What List archive yields for one archive: its entries with the details the listing shows,
// what the archive line and the totals line say of the archive itself, and the result code.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace rr::archiver {

// Result codes of List archive besides the entry count.
constexpr int kNoListing = -1;
constexpr int kNoEntries = 0;

// Why no listing could be read, as far as the tool can tell; kNone when one was read.
enum class ListingFailure {
    kNone,
    kNoArchiver,  // the archiver could not be started or left no output
    kCannotOpen,  // missing or locked
    kNotArchive,  // not a RAR archive
    kDamaged,     // truncated or a bad header
    kPassword,    // names encrypted under another password
    kUnsupported, // a format version or encryption the archiver does not know
    kTimedOut,    // the archiver did not end within its time limit
    kTooLarge,    // the listing is larger than the tool reads
    kUnreadable,  // the listing's text does not have the listing's structure
};

// Where an entry's data lies when it is split over volumes ("<--", "-->", "<->").
enum class Continuation { kNone, kFromPrevious, kOntoNext, kBoth };

struct ListedEntry {
    // The full name, folders separated by "\", without the entry marker.
    std::string name;
    bool encrypted = false;
    // Empty when the archive does not record the size ("?").
    std::optional<std::uint64_t> size;
    std::uint64_t packedSize = 0;
    Continuation continuation = Continuation::kNone;
    // The CRC column as listed: eight upper-case hexadecimal digits, or the name of the hash
    // the entry carries instead.
    std::string checksum;
};

// Made only as read or as failed, so its result, failure and entries always agree.
struct Listing {
    // A listing read: the archive's entries in the listing's order, none for an empty archive.
    static Listing of(std::vector<ListedEntry> entries) {
        Listing listing(ListingFailure::kNone);
        listing.entries = std::move(entries);
        return listing;
    }
    // No listing, and why; `why` is never kNone.
    static Listing failed(ListingFailure why) { return Listing(why); }

    bool read() const { return failure == ListingFailure::kNone; }
    // What List archive gives: the number of entries, kNoEntries, or kNoListing.
    int result() const { return read() ? static_cast<int>(entries.size()) : kNoListing; }

    std::vector<ListedEntry> entries;
    ListingFailure failure;
    // How the archiver ended a listing it did write: kNone when cleanly, otherwise why it
    // stopped (kDamaged for an archive cut short or corrupt after its last listed entry). The
    // entries are then the archive's as far as they go.
    ListingFailure endedWith = ListingFailure::kNone;
    // What the archive line says of the archive.
    bool isVolume = false;
    bool isSolid = false;
    bool isSelfExtracting = false;
    // The volume's number from the totals line, counted from 1; 0 when it gives none.
    int volumeNumber = 0;
    // For a volume, whether its end record says another volume follows; empty when the
    // listing does not tell. A volume may end exactly at a file's end, so only this record
    // tells the last volume of a set from one whose successor is missing.
    std::optional<bool> moreVolumes;

private:
    explicit Listing(ListingFailure why) : failure(why) {}
};

inline std::vector<std::string> entryNames(const Listing& listing) {
    std::vector<std::string> names;
    names.reserve(listing.entries.size());
    for (const ListedEntry& entry : listing.entries) {
        names.push_back(entry.name);
    }
    return names;
}

} // namespace rr::archiver
