#include "archiver/archive_inspector.h"

#include "archiver/command_line.h"
#include "archiver/listing_reader.h"
#include "myrar/listing_format/exit_codes.h"
#include "myrar/listing_format/listing_format.h"
#include "platform/file_io_win.h"

#include <utility>

namespace rr::archiver {

namespace {

// The run's memory stays bounded whatever an archive holds: the archiver stops at this size
// itself, and a larger file is no listing, its archive left as it is.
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

bool largerThan(const std::string& path, std::size_t maxBytes) {
    std::optional<std::uint64_t> size = platform::fileSize(path);
    return size && *size > maxBytes;
}

// What the archiver's exit code says when its output held no listing.
ListingFailure failureOfExitCode(std::uint32_t exitCode) {
    switch (exitCode) {
    case myrar::kExitCannotOpen:
        return ListingFailure::kCannotOpen;
    case myrar::kExitNotArchive:
        return ListingFailure::kNotArchive;
    case myrar::kExitDamaged:
        return ListingFailure::kDamaged;
    case myrar::kExitPassword:
        return ListingFailure::kPassword;
    case myrar::kExitUnsupported:
        return ListingFailure::kUnsupported;
    case myrar::kExitTooLarge:
        return ListingFailure::kTooLarge;
    default:
        return ListingFailure::kUnreadable;
    }
}

Listing noListing(ListingFailure failure) {
    return Listing::failed(failure);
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

Listing ArchiveInspector::list(const std::string& archivePath) {
    std::optional<std::string> command = listingCommand(archiverPath_, archivePath);
    if (workDirectory_.empty() || !command) {
        return noListing(ListingFailure::kNoArchiver);
    }
    // Starting the archiver fails now and then for a moment (seen under Wine about once in
    // 10,000 archives, which left the archive unrenamed); the next attempt takes a new name.
    // Only an archiver that is not there at all is given up at once.
    std::string output;
    platform::ProcessRun run;
    for (int attempt = 1;; ++attempt) {
        output = freshName(kListingPrefix);
        if (!output.empty()) {
            run = platform::runAndWait(archiverPath_, *command, output, limits_);
            if (run.outcome != platform::ProcessRun::Outcome::kNotStarted) {
                break;
            }
        }
        if (attempt == kStartAttempts || !platform::isFile(archiverPath_)) {
            return noListing(ListingFailure::kNoArchiver);
        }
        platform::pause(kStartRetryPauseMs);
    }
    if (run.cutOff()) {
        platform::removeFile(output);
        return noListing(ListingFailure::kTimedOut);
    }
    // An archiver that stopped at its cap, or at a key past its budget, wrote what it had
    // read up to a whole totals line: a listing of part of the archive, never to be taken.
    if (run.ended() &&
        (run.exitCode == myrar::kExitTooLarge || run.exitCode == myrar::kExitUnsupported)) {
        platform::removeFile(output);
        return noListing(failureOfExitCode(run.exitCode));
    }
    if (largerThan(output, kMaxListingBytes)) {
        platform::removeFile(output);
        return noListing(ListingFailure::kTooLarge);
    }
    Listing listing =
        readListing(platform::readFileWhenReleased(output, kMaxListingBytes), archivePath);
    platform::removeFile(output);
    if (listing.failure == ListingFailure::kUnreadable) {
        listing.failure = failureOfExitCode(run.exitCode);
    } else if (listing.read() && run.exitCode != myrar::kExitOk) {
        listing.endedWith = failureOfExitCode(run.exitCode);
    }
    return listing;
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
