#pragma once
// List archive and Read comment: run the written-out archiver and read what it leaves in the
// work directory. One archiver run lists many archives (as many as one command line names);
// one inspector serves one run of the tool, and its inspections may run at once, from several
// threads, each with an output file of its own.

#include "archiver/archive_lister.h"
#include "platform/process_start_win.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace rr::archiver {

// Each archive's time budget. A listing of the largest archive the tool reads takes a few
// seconds; an archiver that has listed nothing more for this long has hung (a file on a drive
// that stopped answering, say) and is ended.
constexpr std::uint32_t kCommandTimeLimitMs = 60 * 1000;

class ArchiveInspector : public ArchiveLister {
public:
    // `archiverPath` is the deployed myrar.exe; `workDirectory` ends in a backslash and
    // belongs to this process. `limits` bound each archive: its time limit is each archive's
    // budget (by default the one above), its stop signal ends every run.
    ArchiveInspector(std::string archiverPath, std::string workDirectory,
                     platform::RunLimits limits = {kCommandTimeLimitMs});

    // Each entry list, or a result of kNoListing and why when no listing could be read. A run
    // closes each archive's listing with an end line under a key of its own, so a run ended
    // early (hung, crashed, past its cap) still gives the archives it finished; the archive it
    // ended at is then listed again alone, and the rest in a new run. Stopped, it lists
    // nothing more. Each run writes into a file of a name of its
    // own, removed once read: a file left by an earlier run is never taken for this one, and
    // a name still held by another program (a virus scanner reading the last listing) is
    // never needed again.
    std::vector<Listing> listEach(const std::vector<std::string>& paths) override;

    // The comment's bytes as stored; empty text when the archive has none.
    std::string readComment(const std::string& archivePath);

private:
    // What one archiver run told: the listings of the first archives it named, and why it
    // told of no more.
    struct Run {
        std::size_t named = 0;
        std::vector<Listing> told;
        ListingFailure untold = ListingFailure::kNoArchiver;
        // The run was cut short by something else than the stop signal: the archive it ended
        // at is worth listing again alone.
        bool listAgainAlone = false;
        // The run listed nothing more for an archive's whole budget: the archive it ended at
        // has had its budget.
        bool stalled = false;
    };
    // Names paths[first] and those after it, at most `most` of them, at least one.
    Run listRun(const std::vector<std::string>& paths, std::size_t first, std::size_t most);
    Listing listAlone(const std::string& path);
    // The limits of a run naming `archives` archives.
    platform::RunLimits runLimits(std::size_t archives) const;

    // A name in the work directory under which no file stands, not even one still pending
    // deletion; empty when none is found.
    std::string freshName(const char* prefix);

    std::string archiverPath_;
    std::string workDirectory_;
    platform::RunLimits limits_;
    std::atomic<std::uint32_t> namesGiven_{0};
};

} // namespace rr::archiver
