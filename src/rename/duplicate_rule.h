#pragma once
// When an archive's new name is taken, the archive may be deleted only when the file holding
// the name is a copy of it: the same download fetched twice. Names repeat across different
// downloads (every installer holds setup.exe), so a taken name alone proves nothing; nor does
// a listing, which proves names, not content: a download cut off halfway lists the same names,
// sizes and CRC32s as the whole one, and an entry stored plain in one archive and encrypted in
// the other lists alike. Only the same bytes prove a copy.

#include "rename/archive_unit.h"
#include "rename/file_operations.h"
#include "rename/inspection.h"

#include <string>

namespace rr::rename {

// What holds `holderPath`, the name `archive` would take. A copy comes back held, open and
// refusing writes and deletion, for as long as the caller keeps the check. A file of other
// bytes is listed, so that a damaged or cut-short archive under the name can be told of: the
// user then knows which of the two to keep.
HolderCheck judgeHolder(const Member& archive, const std::string& holderPath, FileOperations& files,
                        Inspection& looks);

// True when the listing shows a damaged or cut-short archive.
bool isDamaged(const archiver::Listing& listing);

} // namespace rr::rename
