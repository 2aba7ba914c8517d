#include "rename/move_together.h"

namespace rr::rename {

MovesOutcome moveTogether(FileOperations& files, const std::vector<Move>& moves) {
    MovesOutcome outcome;
    for (std::size_t i = 0; i < moves.size(); ++i) {
        std::optional<FileStamp> now = files.stamp(moves[i].from);
        if (!now || *now != moves[i].stamp) {
            outcome.result = MovesResult::kChanged;
            outcome.failedAt = i;
            return outcome;
        }
    }
    // Room for every file that might not come back, made before anything moves: the undo
    // must not fail for want of memory halfway.
    outcome.stranded.reserve(moves.size());
    std::size_t moved = 0;
    while (moved < moves.size() && files.rename(moves[moved].from, moves[moved].to)) {
        ++moved;
    }
    if (moved == moves.size()) {
        return outcome;
    }
    outcome.result = MovesResult::kRefused;
    outcome.failedAt = moved;
    // Back in reverse order, so that each old name is free again when its file returns.
    while (moved > 0) {
        --moved;
        if (!files.rename(moves[moved].to, moves[moved].from)) {
            outcome.stranded.push_back(moves[moved]);
        }
    }
    return outcome;
}

} // namespace rr::rename
