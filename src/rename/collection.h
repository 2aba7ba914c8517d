#pragma once
// Archive collection: the first stage of a rename run. Walks the directory box's path and
// lists every file found in the upper list view.

#include "rename/directory_scan.h"
#include "rename/run_view.h"

#include <atomic>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace rr::rename {

// Rows handed to the window in one trip; keeps filling cheap while rows still show as they
// come.
constexpr std::size_t kRowsPerBatch = 1000;

// The full path the file system makes of a path; nothing when it makes none.
using FullPathOf = std::function<std::optional<std::string>(const std::string&)>;

// With the rename button off: scans the typed directory, starts the view over with the count,
// and shows every file found. Gives the number of files found. The typed path is made a full
// path first when `fullPathOf` is given: the Recycle Bin takes only full paths, and every row
// shows where its file is.
std::size_t collectArchives(RunView& view, platform::DirectoryLister& lister,
                            const std::atomic<bool>* stop = nullptr,
                            const FullPathOf& fullPathOf = {});

} // namespace rr::rename
