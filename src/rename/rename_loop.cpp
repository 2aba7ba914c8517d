#include "rename/rename_loop.h"

#include "platform/cp936_text.h"
#include "rename/duplicate_rule.h"
#include "rename/listing_ahead.h"
#include "rename/new_name.h"
#include "rename/volume_set_report.h"
#include "rename/volume_set_step.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace rr::rename {

namespace {

using cp936::Case;
using ui::UnitId;

constexpr int kPathColumn = 1;
// Paths fetched from the upper list in one trip to the window's thread: a trip per archive
// cost the run a millisecond each time the window was busy drawing.
constexpr int kPathsPerTrip = 1000;

using NameSearch = VolumeSets::NameSearch;

bool isArchivePath(const std::string& path) {
    return cp936::endsWith(path, kArchiveExtension, Case::IgnoreAscii);
}

HolderKin asHolderKin(Kinship kinship) {
    switch (kinship) {
    case Kinship::kDuplicate:
        return HolderKin::kDuplicate;
    case Kinship::kDifferent:
        return HolderKin::kDifferent;
    case Kinship::kInDoubt:
        break;
    }
    return HolderKin::kInDoubt;
}

class Loop {
public:
    // Rows already in the lower list (a word about the run itself) keep their numbers; the
    // loop's rows follow them.
    Loop(ui::Units& units, archiver::ArchiveLister& lister, FileOperations& files,
         const std::string& suffixTest, int listingsAtOnce)
        : units_(units), lister_(lister), files_(files), suffixTest_(suffixTest),
          reported_(units.rowCount(UnitId::超级列表框2)),
          rows_(units.rowCount(UnitId::超级列表框1)), rowsAhead_(listingsAtOnce),
          ahead_(lister, files, isArchivePath, listingsAtOnce), aheadFirst_(ahead_, lister, files),
          sets_(
              files, aheadFirst_,
              [this](const std::string& firstVolumePath, const archiver::Listing& entries) {
                  return nameFromEntries(firstVolumePath, entries);
              },
              [this](const SetVolume& volume, const std::string& holderPath) {
                  return judgeHolder(volume, holderPath);
              }) {}

    void row(int number) {
        units_.setText(UnitId::标签3, std::string(kProgressStart) + cp936::decimal(number) +
                                          std::string(kProgressEnd));
        announceThrough(number + rowsAhead_);
        ListedAhead found = ahead_.take();
        const std::string& path = found.path;
        // Its file went with its set, renamed or kept whole at the set's first volume.
        if (sets_.isDealtWith(path)) {
            return;
        }
        setRows_.reset();
        Action action = actOn(found);
        totals.count(action.outcome);
        if (setRows_) {
            for (const std::string& text : *setRows_) {
                report(text);
            }
            return;
        }
        report(reportText(action, path));
    }

    void summarize() { report(summaryText(totals)); }

    // The upper list's rows, counted as the loop began.
    int rows() const { return rows_; }

    LoopTotals totals;

private:
    // The upper list does not change during a run: collection has ended, and 按钮2 takes no
    // press until the run has.
    std::string pathOfRow(int row) {
        if (row < pathsFrom_ || row >= pathsFrom_ + static_cast<int>(paths_.size())) {
            pathsFrom_ = row;
            paths_ = units_.cells(UnitId::超级列表框1, kPathColumn, row, kPathsPerTrip);
        }
        std::size_t at = static_cast<std::size_t>(row - pathsFrom_);
        return at < paths_.size() ? paths_[at] : std::string();
    }

    // Rows up to `last` (from 1) are announced for listing ahead, in order.
    void announceThrough(int last) {
        while (announced_ < std::min(last, rows_)) {
            ahead_.announce(pathOfRow(announced_));
            ++announced_;
        }
    }

    Action actOn(ListedAhead& found) {
        const std::string& path = found.path;
        if (!isArchivePath(path)) {
            return {};
        }
        // Stamped before it is listed, whether ahead or now, so the listing is of the file the
        // stamp names.
        std::optional<FileStamp> before = found.lookedAt ? found.stamp : files_.stamp(path);
        // A row whose file vanished since collection is passed over.
        if (!before) {
            return Outcome::kPassedOver;
        }
        archiver::Listing listing = found.lookedAt ? std::move(found.listing) : lister_.list(path);
        if (listing.result == archiver::kNoListing) {
            return unreadable(path, *before, listing.failure);
        }
        // A volume is renamed only with its whole set, after the entries of all its volumes:
        // alone it would break the set.
        if (listing.isVolume) {
            return actOnVolume(path, *before, std::move(listing));
        }
        NameSearch search = nameFromEntries(path, listing);
        if (!search.name) {
            return search.anyMatched ? Outcome::kNameUnusable : Outcome::kNoMatch;
        }
        return moveOrRecycle(path, *before, listing, *search.name);
    }

    Action actOnVolume(const std::string& path, const FileStamp& before,
                       archiver::Listing listing) {
        SetAction set = sets_.actOn(path, before, std::move(listing));
        setRows_ = setReportRows(set, path);
        return set.outcome;
    }

    // The duplicate rule of a single archive, applied to one volume and the file holding its
    // new name.
    HolderKin judgeHolder(const SetVolume& volume, const std::string& holderPath) {
        std::optional<FileStamp> holder = files_.stamp(holderPath);
        if (!holder) {
            return files_.lookUp(holderPath) == PathState::kDirectory ? HolderKin::kDifferent
                                                                      : HolderKin::kInDoubt;
        }
        return asHolderKin(judgeTakenName({volume.path, volume.stamp}, volume.listing,
                                          {holderPath, *holder}, files_, aheadFirst_));
    }

    // Only an archive still as it was listed is told of; one that vanished or changed
    // meanwhile failed for that reason, not its own.
    Action unreadable(const std::string& path, const FileStamp& before,
                      archiver::ListingFailure failure) {
        std::optional<FileStamp> now = files_.stamp(path);
        if (!now || *now != before) {
            return Outcome::kPassedOver;
        }
        return Action::unreadable(failure);
    }

    // The first matching entry that gives a plain file name in the archive's own directory
    // decides; one that gives no usable name (a device name, a character a name cannot hold,
    // a path too long) is passed over for the next.
    NameSearch nameFromEntries(const std::string& path, const archiver::Listing& listing) const {
        NameSearch search;
        const std::string directory = directoryOf(path);
        for (const archiver::ListedEntry& entry : listing.entries) {
            if (!cp936::endsWith(entry.name, suffixTest_, Case::IgnoreAscii)) {
                continue;
            }
            search.anyMatched = true;
            std::optional<std::string> name =
                newArchiveName(entryFileName(entry.name), suffixTest_.size());
            if (!name || !isPlainFileName(*name) || directory.empty() ||
                directory.size() + name->size() >= kMaxPath) {
                continue;
            }
            search.name = std::move(name);
            return search;
        }
        return search;
    }

    Action moveOrRecycle(const std::string& path, const FileStamp& before,
                         const archiver::Listing& listing, const std::string& name) {
        const std::string newPath = directoryOf(path) + name;
        // The archive must still be the file that was listed.
        std::optional<FileStamp> now = files_.stamp(path);
        if (!now || *now != before) {
            return Outcome::kPassedOver;
        }
        // The new path may be another name of the archive itself (another letter case, its
        // short name): never delete an archive because of itself.
        std::optional<FileStamp> holder = files_.stamp(newPath);
        if (holder && holder->sameFileAs(*now)) {
            return Outcome::kAlreadyNamed;
        }
        switch (files_.lookUp(newPath)) {
        case PathState::kFree:
            if (files_.rename(path, newPath)) {
                return Action::renamedTo(name);
            }
            return Outcome::kRenameRefused;
        case PathState::kDirectory:
            return Outcome::kTakenByDifferent;
        case PathState::kUnknown:
            return Outcome::kTakenInDoubt;
        case PathState::kFile:
            break;
        }
        if (!holder) {
            return Outcome::kTakenInDoubt;
        }
        return recycleDuplicate({path, *now}, listing, {newPath, *holder});
    }

    Action recycleDuplicate(const StampedFile& archive, const archiver::Listing& listing,
                            const StampedFile& holder) {
        switch (judgeTakenName(archive, listing, holder, files_, aheadFirst_)) {
        case Kinship::kDifferent:
            return Outcome::kTakenByDifferent;
        case Kinship::kInDoubt:
            return Outcome::kTakenInDoubt;
        case Kinship::kDuplicate:
            break;
        }
        // Both must still be the files that were compared: the copy is what keeps the
        // archive's content once it is gone.
        if (!isUnchanged(archive) || !isUnchanged(holder)) {
            return Outcome::kTakenInDoubt;
        }
        if (files_.recycle(archive.path) && files_.lookUp(archive.path) == PathState::kFree) {
            return Outcome::kDeletedDuplicate;
        }
        return Outcome::kDuplicateNotDeleted;
    }

    bool isUnchanged(const StampedFile& file) {
        std::optional<FileStamp> now = files_.stamp(file.path);
        return now && *now == file.stamp;
    }

    void report(const std::string& text) {
        if (text.empty()) {
            return;
        }
        ++reported_;
        units_.appendRows(UnitId::超级列表框2, {{cp936::decimal(reported_), text}});
    }

    ui::Units& units_;
    archiver::ArchiveLister& lister_;
    FileOperations& files_;
    const std::string& suffixTest_;
    int reported_;
    // A run of the upper list's paths, from row pathsFrom_.
    std::vector<std::string> paths_;
    int pathsFrom_ = 0;
    const int rows_;
    // Rows announced beyond the one acted on: one per listing that may run at once, so a thread
    // freed by one listing finds a row waiting; no more, as each row listed ahead holds its
    // listing (some 14 MiB per 100,000 entries) until its turn.
    const int rowsAhead_;
    int announced_ = 0;
    // Its destructor waits for the listings still running ahead.
    ListingAhead ahead_;
    AheadFirstLister aheadFirst_;
    VolumeSets sets_;
    // The rows of the set the current row's volume belongs to, when it is a volume.
    std::optional<std::vector<std::string>> setRows_;
};

} // namespace

LoopTotals renameArchives(ui::Units& units, archiver::ArchiveLister& lister, FileOperations& files,
                          const std::string& suffixTest, const std::atomic<bool>* stop,
                          int listingsAtOnce) {
    Loop loop(units, lister, files, suffixTest, listingsAtOnce);
    for (int i = 1; i <= loop.rows(); ++i) {
        if (stop != nullptr && stop->load()) {
            break;
        }
        loop.row(i);
        ++loop.totals.rows;
    }
    loop.summarize();
    units.setText(UnitId::标签3, kFinished);
    return loop.totals;
}

} // namespace rr::rename
