#include "archiver/archive_inspector.h"

#include "archiver/command_line.h"
#include "archiver/listing_reader.h"
#include "platform/file_io_win.h"
#include "platform/process_start_win.h"

#include <utility>

#include <windows.h>

namespace rr::archiver {

namespace {

// The run's memory stays bounded whatever an archive holds. A listing takes about 100 bytes
// an entry, so this passes some 600,000 entries; a larger one is no listing, and its archive
// is left as it is.
constexpr std::size_t kMaxListingBytes = 64u << 20;
// Comments are text for people; none of any use comes near this.
constexpr std::size_t kMaxCommentBytes = 16u << 20;
constexpr int kStartAttempts = 3;
constexpr DWORD kStartRetryPauseMs = 50;

} // namespace

ArchiveInspector::ArchiveInspector(std::string archiverPath, std::string workDirectory)
    : archiverPath_(std::move(archiverPath)), workDirectory_(std::move(workDirectory)) {}

std::string ArchiveInspector::listingPath() const {
    return workDirectory_ + std::string(kListingName);
}

std::string ArchiveInspector::commentPath() const {
    return workDirectory_ + std::string(kCommentName);
}

Listing ArchiveInspector::list(const std::string& archivePath) {
    std::optional<std::string> command = listingCommand(archiverPath_, archivePath);
    if (workDirectory_.empty() || !command) {
        return {};
    }
    // Starting the archiver fails now and then for a moment (seen under Wine about once in
    // 10,000 archives, which left the archive unrenamed): the listing file of the last command
    // may not be gone yet. Only an archiver that is not there at all is given up at once.
    for (int attempt = 1;; ++attempt) {
        if (platform::removeFile(listingPath()) &&
            platform::runAndWait(archiverPath_, *command, listingPath()).ended()) {
            break;
        }
        if (attempt == kStartAttempts || !platform::isFile(archiverPath_)) {
            return {};
        }
        Sleep(kStartRetryPauseMs);
    }
    return readListing(platform::readFileWhenReleased(listingPath(), kMaxListingBytes),
                       archivePath);
}

std::string ArchiveInspector::readComment(const std::string& archivePath) {
    // A comment file left over would be taken for this archive's comment, and the archiver
    // refuses to write over it.
    if (workDirectory_.empty() || !platform::removeFile(commentPath())) {
        return {};
    }
    std::optional<std::string> command = commentCommand(archiverPath_, archivePath, commentPath());
    if (!command || !platform::runAndWait(archiverPath_, *command, std::string()).ended()) {
        return {};
    }
    return platform::readFileWhenReleased(commentPath(), kMaxCommentBytes);
}

} // namespace rr::archiver
