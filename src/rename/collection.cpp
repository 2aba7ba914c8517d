#include "rename/collection.h"

#include "platform/cp936_text.h"
#include "rename/run_texts.h"

#include <string>
#include <vector>

namespace rr::rename {

namespace {

using ui::UnitId;

void fillUpperList(ui::Units& units, std::vector<std::string>& found) {
    std::vector<ui::Row> batch;
    batch.reserve(kRowsPerBatch);
    for (std::size_t i = 0; i < found.size(); ++i) {
        batch.push_back({cp936::decimal(static_cast<long long>(i + 1)), std::move(found[i])});
        if (batch.size() == kRowsPerBatch) {
            units.appendRows(UnitId::超级列表框1, batch);
            batch.clear();
        }
    }
    if (!batch.empty()) {
        units.appendRows(UnitId::超级列表框1, batch);
    }
}

// 按钮2 comes back on however collection ends, memory running out included: the window takes
// the next press once the run has said why it stopped.
class ButtonDisabledWhileCollecting {
public:
    explicit ButtonDisabledWhileCollecting(ui::Units& units) : units_(units) {
        units_.setEnabled(UnitId::按钮2, false);
    }
    ~ButtonDisabledWhileCollecting() {
        try {
            units_.setEnabled(UnitId::按钮2, true);
        } catch (...) {
            // Enabling failed as the run did; nothing more can be done for it here.
        }
    }
    ButtonDisabledWhileCollecting(const ButtonDisabledWhileCollecting&) = delete;
    ButtonDisabledWhileCollecting& operator=(const ButtonDisabledWhileCollecting&) = delete;

private:
    ui::Units& units_;
};

} // namespace

std::size_t collectArchives(ui::Units& units, DirectoryLister& lister,
                            const std::atomic<bool>* stop, const FullPathOf& fullPathOf) {
    ButtonDisabledWhileCollecting button(units);
    const std::string typed = units.text(UnitId::编辑框_路径);
    std::string root = typed;
    if (!typed.empty() && fullPathOf) {
        root = fullPathOf(typed).value_or(std::string());
    }
    std::vector<std::string> found;
    std::size_t count = scanDirectory(root, lister, found, stop);
    units.setText(UnitId::标签2,
                  std::string(kCountCaption) + cp936::decimal(static_cast<long long>(count)));
    units.deleteAllRows(UnitId::超级列表框1);
    units.deleteAllRows(UnitId::超级列表框2);
    if (typed.empty()) {
        // An empty box must never widen the walk to the current drive; say why nothing came,
        // numbered like every row of the list, so the rows that follow count on from it.
        units.appendRows(UnitId::超级列表框2, {{"1", std::string(kNoDirectory)}});
    } else if (root.empty()) {
        units.appendRows(UnitId::超级列表框2, {{"1", std::string(kBadDirectory) + typed}});
    }
    fillUpperList(units, found);
    return count;
}

} // namespace rr::rename
