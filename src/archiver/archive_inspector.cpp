#include "archiver/archive_inspector.h"

#include "archiver/command_line.h"
#include "archiver/run_output.h"
#include "myrar/listing_format/listing_format.h"
#include "platform/file_io_win.h"
#include "platform/random_text_win.h"

#include <cstdint>
#include <optional>
#include <utility>

namespace rr::archiver {

namespace {

// The run's memory stays bounded whatever the archives hold: the archiver stops its output at
// this size itself, and a larger file is not its output.
constexpr std::size_t kMaxListingBytes = myrar::listing_format::kMaxListingBytes;
// Comments are text for people; none of any use comes near this.
constexpr std::size_t kMaxCommentBytes = 16u << 20;
constexpr int kStartAttempts = 3;
constexpr unsigned kStartRetryPauseMs = 50;
// Names held by other programs are passed over; this many in a row means the directory
// itself cannot be written.
constexpr int kNameAttempts = 100;
constexpr char kListingPrefix[] = "list-";
constexpr char kCommentPrefix[] = "comment-";
constexpr char kOutputExtension[] = ".txt";
// The end key's random bytes (twice as many hexadecimal digits).
constexpr std::size_t kEndKeyBytes = 16;

// Why a run told of no more archives than it did.
ListingFailure failureOfRun(const platform::ProcessRun& run, bool outputTooLarge) {
    if (run.cutOff()) {
        return ListingFailure::kTimedOut;
    }
    if (outputTooLarge) {
        return ListingFailure::kTooLarge;
    }
    return failureOfExitCode(run.exitCode);
}

} // namespace

ArchiveInspector::ArchiveInspector(std::string archiverPath, std::string workDirectory,
                                   platform::RunLimits limits)
    : archiverPath_(std::move(archiverPath)), workDirectory_(std::move(workDirectory)),
      limits_(limits) {}

std::string ArchiveInspector::freshName(const char* prefix) {
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        std::string name =
            workDirectory_ + prefix + std::to_string(++namesGiven_) + kOutputExtension;
        if (platform::isFreeName(name)) {
            return name;
        }
    }
    return {};
}

std::vector<Listing> ArchiveInspector::listEach(const std::vector<std::string>& paths) {
    std::vector<Listing> listings;
    listings.reserve(paths.size());
    while (listings.size() < paths.size()) {
        const std::size_t first = listings.size();
        Run run = listRun(paths, first, paths.size() - first);
        for (Listing& listing : run.told) {
            listings.push_back(std::move(listing));
        }
        const std::size_t named = first + run.named;
        if (listings.size() == named) {
            continue;
        }
        // The run ended at the first archive it did not finish: that one hung, crashed the
        // archiver or took the run past its cap. One that stood still for its whole budget has
        // had it; any other is listed again alone, with a budget and a cap of its own. The
        // archives after it go on in a new run, so it costs them one start more.
        if (run.stalled) {
            listings.push_back(Listing::failed(ListingFailure::kTimedOut));
            continue;
        }
        if (run.named > 1 && run.listAgainAlone) {
            listings.push_back(listAlone(paths[listings.size()]));
            continue;
        }
        while (listings.size() < named) {
            listings.push_back(Listing::failed(run.untold));
        }
    }
    return listings;
}

Listing ArchiveInspector::listAlone(const std::string& path) {
    Run run = listRun({path}, 0, 1);
    return run.told.empty() ? Listing::failed(run.untold) : std::move(run.told.front());
}

platform::RunLimits ArchiveInspector::runLimits(std::size_t archives) const {
    platform::RunLimits limits = limits_;
    if (limits_.timeLimitMs == platform::kNoTimeLimit) {
        return limits;
    }
    // Each archive's budget: the run is ended when it lists nothing more for as long, and
    // never runs longer than all its archives' budgets together.
    limits.quietLimitMs = limits_.timeLimitMs;
    const std::uint64_t all = std::uint64_t{limits_.timeLimitMs} * archives;
    limits.timeLimitMs =
        all < platform::kNoTimeLimit ? static_cast<std::uint32_t>(all) : platform::kNoTimeLimit - 1;
    return limits;
}

ArchiveInspector::Run ArchiveInspector::listRun(const std::vector<std::string>& paths,
                                                std::size_t first, std::size_t most) {
    Run result;
    result.named = 1;
    // The key is this run's alone, so nothing an archive holds can write its end lines.
    const std::string key = platform::randomHex(kEndKeyBytes);
    const ListingCommand command = listingCommand(archiverPath_, key, paths, first, most);
    if (workDirectory_.empty() || command.archives == 0) {
        return result;
    }
    result.named = command.archives;
    // Starting the archiver fails now and then for a moment (seen under Wine about once in
    // 10,000 starts, which left the archive unrenamed); the next attempt takes a new name.
    // Only an archiver that is not there at all is given up at once.
    std::string output;
    platform::ProcessRun run;
    for (int attempt = 1;; ++attempt) {
        output = freshName(kListingPrefix);
        if (!output.empty()) {
            run = platform::runAndWait(archiverPath_, command.line, output,
                                       runLimits(command.archives));
            if (run.outcome != platform::ProcessRun::Outcome::kNotStarted) {
                break;
            }
        }
        if (attempt == kStartAttempts || !platform::isFile(archiverPath_)) {
            return result;
        }
        platform::pause(kStartRetryPauseMs);
    }
    // What a run cut off wrote is kept too: every archive its end line closes is whole.
    const std::optional<std::uint64_t> size = platform::fileSize(output);
    const bool tooLarge = size && *size > kMaxListingBytes;
    const std::string text =
        tooLarge ? std::string() : platform::readFileWhenReleased(output, kMaxListingBytes);
    platform::removeFile(output);
    const std::vector<ToldArchive> told = splitRunOutput(text, key, command.archives);
    for (std::size_t i = 0; i < told.size(); ++i) {
        result.told.push_back(listingOf(told[i], paths[first + i]));
    }
    result.untold = failureOfRun(run, tooLarge);
    result.listAgainAlone = run.outcome != platform::ProcessRun::Outcome::kStopped;
    result.stalled = run.outcome == platform::ProcessRun::Outcome::kStalled;
    return result;
}

std::string ArchiveInspector::readComment(const std::string& archivePath) {
    // The archiver refuses to write over a file, and one left over would be taken for this
    // archive's comment: the name is one no file stands under.
    std::string output = workDirectory_.empty() ? std::string() : freshName(kCommentPrefix);
    if (output.empty()) {
        return {};
    }
    std::optional<std::string> command = commentCommand(archiverPath_, archivePath, output);
    if (!command) {
        return {};
    }
    platform::ProcessRun run =
        platform::runAndWait(archiverPath_, *command, std::string(), limits_);
    std::string comment;
    if (run.ended()) {
        comment = platform::readFileWhenReleased(output, kMaxCommentBytes);
    }
    platform::removeFile(output);
    return comment;
}

} // namespace rr::archiver
