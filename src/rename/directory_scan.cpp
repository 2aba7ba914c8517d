/*
 * Walks a tree breadth first from a queue of pending folders, each carrying its depth and the
 * identity its parent's listing gave it. The lister is asked for an identity only when that one is
 * missing or unusable. Files are appended as each folder is listed, and subfolders are queued
 * behind the rest of the current level.
 */
#include "rename/directory_scan.h"

#include "text/cp936_text.h"

#include <deque>

namespace rr::rename {

namespace {

bool isDotEntry(const std::string& name) {
    return name == "." || name == "..";
}

} // namespace

std::size_t scanDirectory(const std::string& root, platform::DirectoryLister& lister,
                          std::vector<std::string>& found, const std::atomic<bool>* stop) {
    if (root.empty()) {
        return 0;
    }
    std::size_t appended = 0;
    lister.startWalk();
    VisitedFolders visited;
    struct Pending {
        std::string path;
        std::size_t depth;
        std::optional<platform::FolderId> id;
    };
    std::deque<Pending> queue{{root, 0, std::nullopt}};
    while (!queue.empty()) {
        // Stop is checked once per folder, so a folder already being listed still has all its
        // files appended.
        if (stop != nullptr && stop->load()) {
            break;
        }
        Pending pending = std::move(queue.front());
        queue.pop_front();
        const std::string& directory = pending.path;
        std::optional<platform::FolderId> id = pending.id;
        // When the lister gives no identity either, the visited check is skipped and the folder is
        // always listed.
        if (!id || !namesOneFolder(*id)) {
            id = lister.folderId(directory);
        }
        if (id && !visited.firstVisit(*id)) {
            continue;
        }
        lister.list(directory, [&](const platform::DirectoryEntry& entry) {
            if (isDotEntry(entry.name) || entry.isLink) {
                return;
            }
            if (entry.isDirectory) {
                // The root is depth 0, so folders at depth 128 are still listed, but their
                // subfolders are not queued.
                if (pending.depth < kMaxWalkDepth) {
                    queue.push_back(
                        {platform::joinPath(directory, entry.name), pending.depth + 1, entry.id});
                }
                return;
            }
            found.push_back(platform::joinPath(directory, entry.name));
            ++appended;
        });
    }
    return appended;
}

} // namespace rr::rename
