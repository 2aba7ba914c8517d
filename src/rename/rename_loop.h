#pragma once
// The renaming loop: the second stage of a rename run. For each row of the upper list it
// shows its progress, lists each archive, and renames the archive after the first matching
// entry that gives a usable name, in the archive's own directory. When that name is taken the
// archive goes to the Recycle Bin only if the file holding the name is a copy of it;
// otherwise it keeps its name. Each archive acted on, and each left alone for a reason the
// user would want to know, gets a row in the lower list; a summary row and the closing
// message end the run.

#include "archiver/archive_lister.h"
#include "platform/file_operations.h"
#include "rename/listing_ahead.h"
#include "rename/run_report.h"
#include "rename/run_texts.h"
#include "rename/run_view.h"

#include <atomic>
#include <cstddef>
#include <string>

namespace rr::rename {

// `suffixTest` is "." followed by the suffix box's content at the press. Ends after the
// current row when `stop` is set. With `listingsAtOnce` above 0, the archives of the rows ahead
// are listed in that many archiver runs at a time, each of up to `mostPerRun` archives, on
// threads of their own (see listing_ahead.h): `lister` and `files` must then allow calls from
// several threads at once. What the loop decides does not change: each archive is stamped
// before it is listed, and acted on only while it still bears that stamp.
RunTotals renameArchives(RunView& view, archiver::ArchiveLister& lister,
                         platform::FileOperations& files, const std::string& suffixTest,
                         const std::atomic<bool>* stop = nullptr, int listingsAtOnce = 0,
                         std::size_t mostPerRun = ListingAhead::kMostArchivesPerRun);

} // namespace rr::rename
