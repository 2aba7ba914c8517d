#pragma once
// The one way the loop looks at an archive: stamped first, then listed, so the listing
// describes the file that stamp names; and acted on only while the file still bears that
// stamp. Listings made ahead (listing_ahead.h) serve here, and only for the file they listed.

#include "archiver/archive_lister.h"
#include "rename/archive_unit.h"
#include "rename/file_operations.h"
#include "rename/listing_ahead.h"

#include <optional>
#include <string>

namespace rr::rename {

class Inspection {
public:
    // `ahead` may be null: every listing is then made when asked for.
    Inspection(FileOperations& files, archiver::ArchiveLister& lister, ListingAhead* ahead);

    // The file under `path`, stamped and listed; nothing when no plain file is there.
    std::optional<Member> look(const std::string& path);
    // A row's file from what was found ahead of its turn, looked at now when nothing was.
    std::optional<Member> lookAt(ListedAhead found);
    // What became of the member's file since it was stamped.
    enum class Since { kUnchanged, kChanged, kGone };
    Since since(const Member& member);
    bool isUnchanged(const Member& member) { return since(member) == Since::kUnchanged; }

private:
    archiver::Listing list(const std::string& path, const FileStamp& stamp);

    FileOperations& files_;
    archiver::ArchiveLister& lister_;
    ListingAhead* ahead_;
};

} // namespace rr::rename
