#pragma once
// List archive and Read comment: run the written-out archiver on one archive and read what
// it leaves in the work directory. One inspector serves one run; its inspections may run at
// once, from several threads, each with an output file of its own.

#include "archiver/archive_lister.h"
#include "platform/process_start_win.h"

#include <atomic>
#include <cstdint>
#include <string>

namespace rr::archiver {

// A listing of the largest archive the tool reads takes a few seconds; an archiver still
// running after this has hung (a file on a drive that stopped answering, say) and is ended.
constexpr std::uint32_t kCommandTimeLimitMs = 60 * 1000;

class ArchiveInspector : public ArchiveLister {
public:
    // `archiverPath` is the deployed myrar.exe; `workDirectory` ends in a backslash and
    // belongs to this process. `limits` bound each command's run: by default the time limit
    // above and no stop signal.
    ArchiveInspector(std::string archiverPath, std::string workDirectory,
                     platform::RunLimits limits = {kCommandTimeLimitMs, nullptr});

    // The entry list, or a result of kNoListing and why when no listing could be read. Each
    // command writes into a file of a name of its own, removed once read: a file left by an
    // earlier command is never taken for this one, and a name still held by another program
    // (a virus scanner reading the last listing) is never needed again.
    Listing list(const std::string& archivePath) override;

    // The comment's bytes as stored; empty text when the archive has none.
    std::string readComment(const std::string& archivePath);

private:
    // A name in the work directory under which no file stands, not even one still pending
    // deletion; empty when none is found.
    std::string freshName(const char* prefix);

    std::string archiverPath_;
    std::string workDirectory_;
    platform::RunLimits limits_;
    std::atomic<std::uint32_t> namesGiven_{0};
};

} // namespace rr::archiver
