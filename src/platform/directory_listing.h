#pragma once
// Listing a directory for the walk, behind an interface so the walk is tested without a disk;
// the Windows lister is directory_lister_win.h.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

namespace rr::platform {

// A folder's id on its volume: the 128-bit file id where the file system gives one, else the
// 64-bit file index in `low` with `high` 0.
struct FolderId {
    std::uint64_t volume = 0;
    std::uint64_t high = 0;
    std::uint64_t low = 0;

    bool operator<(const FolderId& other) const {
        return std::tie(volume, high, low) < std::tie(other.volume, other.high, other.low);
    }
};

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

// directory + "\" + name, without doubling a "\" that ends the directory (a drive root).
std::string joinPath(std::string_view directory, std::string_view name);

} // namespace rr::platform
