#pragma once
// Volumes of a set as the fakes hold them: a file, and the listing the archiver would give.

#include "tests/rename/fake_files.h"

#include <string>
#include <vector>

namespace rr::test {

// How a volume's listing ends: its last entry goes on in the next volume, or the end record
// says whether another volume follows, or says nothing.
enum class End { kSplit, kMore, kLast, kUntold };

// Volume `number` under `path`, holding `names`; its first entry continues from the volume
// before when `fromPrevious`.
inline void addVolume(FakeFiles& files, FakeLister& lister, const std::string& path, int number,
                      End end, bool fromPrevious = false,
                      const std::vector<std::string>& names = {"data.bin"}) {
    files.addFile(path);
    archiver::Listing listing = archiver::Listing::of({});
    listing.isVolume = true;
    listing.volumeNumber = number;
    for (const std::string& name : names) {
        archiver::ListedEntry entry;
        entry.name = name;
        listing.entries.push_back(entry);
    }
    const bool onto = end == End::kSplit;
    if (fromPrevious) {
        listing.entries.front().continuation = onto && names.size() == 1
                                                   ? archiver::Continuation::kBoth
                                                   : archiver::Continuation::kFromPrevious;
    }
    if (onto && listing.entries.back().continuation == archiver::Continuation::kNone) {
        listing.entries.back().continuation = archiver::Continuation::kOntoNext;
    }
    if (end != End::kUntold) {
        listing.moreVolumes = end != End::kLast;
    }
    lister.listings.insert_or_assign(path, listing);
}

// A whole set, each volume's last file going on in the next; `names[i]` are the entries of
// volume i+1 (by default one file split over all of them).
inline void addSet(FakeFiles& files, FakeLister& lister, const std::vector<std::string>& paths,
                   const std::vector<std::vector<std::string>>& names = {}) {
    for (std::size_t i = 0; i < paths.size(); ++i) {
        addVolume(files, lister, paths[i], static_cast<int>(i + 1),
                  i + 1 == paths.size() ? End::kLast : End::kSplit, i > 0,
                  i < names.size() ? names[i] : std::vector<std::string>{"data.bin"});
    }
}

} // namespace rr::test
