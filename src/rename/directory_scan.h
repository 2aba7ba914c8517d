#pragma once
// The directory scan: a breadth-first walk that collects the full path of every file below a
// directory. Directory listing is injected, so the walk order is tested without a disk.

#include "rename/folder_identity.h"

#include <atomic>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rr::rename {

struct DirectoryEntry {
    std::string name;
    bool isDirectory = false;
    // A directory link or junction: listed as nothing and never followed, so no walk loops.
    bool isLink = false;
    // A directory's identity as the listing of its parent gave it, where the listing gives one:
    // the walk then needs no look of its own at the directory to know whether it met it before.
    std::optional<FolderId> id;
};

class DirectoryLister {
public:
    virtual ~DirectoryLister() = default;
    // Calls `found` for each entry of `directory` in the file system's order, "." and ".."
    // included or not. Gives false when the directory cannot be listed.
    virtual bool list(const std::string& directory,
                      const std::function<void(const DirectoryEntry&)>& found) = 0;
    // The identity of `directory`, asked for where its parent's listing gave none worth the name
    // (the root, or a lister whose listings carry no ids). None when it has no identity to go
    // by; listing it will tell whether it can be read.
    virtual std::optional<FolderId> folderId(const std::string& directory) {
        (void)directory;
        return std::nullopt;
    }
    // Called before a new walk, whose ids need not be of the last walk's kind.
    virtual void startWalk() {}
};

// Folders below the root that a walk enters at most. A path the tool can reach stays within
// MAX_PATH (260 bytes) and each level takes at least two, so no real tree comes near this: it
// ends a walk through a loop that neither a link mark nor a folder identity shows.
constexpr std::size_t kMaxWalkDepth = 128;

// directory + "\" + name, without doubling a "\" that ends the directory (a drive root).
std::string joinPath(std::string_view directory, std::string_view name);

// Appends every file below `root` to `found`, the files of a directory before those of its
// subdirectories, directories level by level in the order they were found. Gives the number
// appended. An empty root walks nothing. Ends early when `stop` is set. A directory met again
// by identity (not by name) is not listed twice: a link that the file system does not mark as
// one still cannot make the walk loop.
std::size_t scanDirectory(const std::string& root, DirectoryLister& lister,
                          std::vector<std::string>& found, const std::atomic<bool>* stop = nullptr);

} // namespace rr::rename
