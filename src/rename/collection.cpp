#include "rename/collection.h"

#include "rename/run_texts.h"
#include "text/cp936_text.h"

#include <string>
#include <vector>

namespace rr::rename {

namespace {

void showFiles(RunView& view, std::vector<std::string>& found) {
    std::vector<std::string> batch;
    batch.reserve(kRowsPerBatch);
    for (std::string& path : found) {
        batch.push_back(std::move(path));
        if (batch.size() == kRowsPerBatch) {
            view.addFiles(std::move(batch));
            batch.clear();
        }
    }
    if (!batch.empty()) {
        view.addFiles(std::move(batch));
    }
}

// The rename button comes back on however collection ends, memory running out included: the
// window takes the next press once the run has said why it stopped.
class CollectingWhileAlive {
public:
    explicit CollectingWhileAlive(RunView& view) : view_(view) { view_.setCollecting(true); }
    ~CollectingWhileAlive() {
        try {
            view_.setCollecting(false);
        } catch (...) {
            // Enabling failed as the run did; nothing more can be done for it here.
        }
    }
    CollectingWhileAlive(const CollectingWhileAlive&) = delete;
    CollectingWhileAlive& operator=(const CollectingWhileAlive&) = delete;

private:
    RunView& view_;
};

} // namespace

std::size_t collectArchives(RunView& view, platform::DirectoryLister& lister,
                            const std::atomic<bool>* stop, const FullPathOf& fullPathOf) {
    CollectingWhileAlive collecting(view);
    const std::string typed = view.typedDirectory();
    std::string root = typed;
    if (!typed.empty() && fullPathOf) {
        root = fullPathOf(typed).value_or(std::string());
    }
    std::vector<std::string> found;
    std::size_t count = scanDirectory(root, lister, found, stop);
    view.startOver(std::string(kCountCaption) + cp936::decimal(static_cast<long long>(count)));
    if (typed.empty()) {
        // An empty box must never widen the walk to the current drive; say why nothing came.
        view.tell({std::string(kNoDirectory)});
    } else if (root.empty()) {
        view.tell({std::string(kBadDirectory) + typed});
    }
    showFiles(view, found);
    return count;
}

} // namespace rr::rename
