#pragma once
// The directory scan: a breadth-first walk that collects the full path of every file below a
// directory. Directory listing is injected, so the walk order is tested without a disk.

#include "platform/directory_listing.h"
#include "rename/folder_identity.h"

#include <atomic>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rr::rename {

// Folders below the root that a walk enters at most. A path the tool can reach stays within
// MAX_PATH (260 bytes) and each level takes at least two, so no real tree comes near this: it
// ends a walk through a loop that neither a link mark nor a folder identity shows.
constexpr std::size_t kMaxWalkDepth = 128;

// Appends every file below `root` to `found`, the files of a directory before those of its
// subdirectories, directories level by level in the order they were found. Gives the number
// appended. An empty root walks nothing. Ends early when `stop` is set. A directory met again
// by identity (not by name) is not listed twice: a link that the file system does not mark as
// one still cannot make the walk loop.
std::size_t scanDirectory(const std::string& root, platform::DirectoryLister& lister,
                          std::vector<std::string>& found, const std::atomic<bool>* stop = nullptr);

} // namespace rr::rename
