#include "rename/duplicate_rule.h"

#include <algorithm>
#include <cstddef>
#include <tuple>
#include <vector>

namespace rr::rename {

namespace {

using archiver::Continuation;
using archiver::ListedEntry;
using archiver::Listing;
using archiver::ListingFailure;

// The listing's CRC column holds eight upper-case hexadecimal digits for a CRC32; anything
// else names a hash, or is not what a listing shows, and proves nothing.
constexpr std::size_t kCrc32Digits = 8;

bool isCrc32(const std::string& checksum) {
    return checksum.size() == kCrc32Digits &&
           std::all_of(checksum.begin(), checksum.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); });
}

bool isComplete(const Listing& listing) {
    return listing.failure == ListingFailure::kNone && listing.result >= 0;
}

// A volume's entries are pieces of files whose sizes and checksums are those of the pieces.
bool holdsWholeFiles(const Listing& listing) {
    return !listing.isVolume &&
           std::none_of(listing.entries.begin(), listing.entries.end(),
                        [](const ListedEntry& e) { return e.continuation != Continuation::kNone; });
}

// Entries in an order that depends on them alone, so the same files stored in another order
// still pair up.
std::vector<const ListedEntry*> sorted(const Listing& listing) {
    std::vector<const ListedEntry*> entries;
    entries.reserve(listing.entries.size());
    for (const ListedEntry& entry : listing.entries) {
        entries.push_back(&entry);
    }
    std::sort(entries.begin(), entries.end(), [](const ListedEntry* a, const ListedEntry* b) {
        return std::tie(a->name, a->size, a->checksum) < std::tie(b->name, b->size, b->checksum);
    });
    return entries;
}

Kinship compareEntries(const ListedEntry& a, const ListedEntry& b) {
    if (a.name != b.name) {
        return Kinship::kDifferent;
    }
    if (!a.size || !b.size) {
        return Kinship::kInDoubt;
    }
    if (*a.size != *b.size) {
        return Kinship::kDifferent;
    }
    if (!isCrc32(a.checksum) || !isCrc32(b.checksum)) {
        return Kinship::kInDoubt;
    }
    return a.checksum == b.checksum ? Kinship::kDuplicate : Kinship::kDifferent;
}

} // namespace

Kinship compareListings(const Listing& first, const Listing& second) {
    if (!isComplete(first) || !isComplete(second)) {
        return Kinship::kInDoubt;
    }
    if (!holdsWholeFiles(first) || !holdsWholeFiles(second)) {
        return Kinship::kInDoubt;
    }
    if (first.entries.size() != second.entries.size()) {
        return Kinship::kDifferent;
    }
    if (first.entries.empty()) {
        // Two empty archives hold nothing to prove alike.
        return Kinship::kInDoubt;
    }
    std::vector<const ListedEntry*> a = sorted(first);
    std::vector<const ListedEntry*> b = sorted(second);
    // One entry proved different settles it; doubt about one only stops a proof.
    Kinship verdict = Kinship::kDuplicate;
    for (std::size_t i = 0; i < a.size(); ++i) {
        Kinship pair = compareEntries(*a[i], *b[i]);
        if (pair == Kinship::kDifferent) {
            return Kinship::kDifferent;
        }
        if (pair == Kinship::kInDoubt) {
            verdict = Kinship::kInDoubt;
        }
    }
    return verdict;
}

Kinship judgeTakenName(const StampedFile& archive, const Listing& archiveListing,
                       const StampedFile& holder, FileOperations& files,
                       archiver::ArchiveLister& lister) {
    if (archive.stamp.size == holder.stamp.size) {
        switch (files.compareContents(archive.path, holder.path)) {
        case Sameness::kSame:
            return Kinship::kDuplicate;
        case Sameness::kUnreadable:
            return Kinship::kInDoubt;
        case Sameness::kDifferent:
            break;
        }
    }
    Listing holderListing = lister.list(holder.path);
    if (holderListing.failure == ListingFailure::kNotArchive) {
        return Kinship::kDifferent;
    }
    return compareListings(archiveListing, holderListing);
}

} // namespace rr::rename
