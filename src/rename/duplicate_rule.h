#pragma once
// When an archive's new name is taken, the archive may be deleted only when the file holding
// the name is proved to be a copy of it: the same download fetched twice. Names repeat across
// different downloads (every installer holds setup.exe), so a taken name alone proves nothing.
//
// Proof is either the same bytes, or two listings whose entries agree in name, size and CRC32.
// An entry that carries a hash instead of a CRC32 shows only the hash's name in the listing,
// so only the bytes can prove such entries equal. Whatever cannot be proved is never a copy.

#include "archiver/archive_lister.h"
#include "archiver/listing.h"
#include "rename/file_operations.h"

#include <string>

namespace rr::rename {

enum class Kinship {
    kDuplicate, // proved the same: the archive may go
    kDifferent, // proved another file: a folder, not an archive, or other entries
    kInDoubt,   // neither could be proved
};

// One of the two files as it stood when it was looked at.
struct StampedFile {
    std::string path;
    FileStamp stamp;
};

// What two complete listings prove of the archives they come from.
Kinship compareListings(const archiver::Listing& first, const archiver::Listing& second);

// Whether `holder`, the file under the archive's new name, is a copy of `archive`, whose
// listing is `archiveListing`. Reads the bytes only when the sizes agree, and lists the holder
// only when the bytes do not settle it.
Kinship judgeTakenName(const StampedFile& archive, const archiver::Listing& archiveListing,
                       const StampedFile& holder, FileOperations& files,
                       archiver::ArchiveLister& lister);

} // namespace rr::rename
