#pragma once
// A listing as it is written: kept in `output.out`, handed over in pieces of some 64 KiB when
// the output has a spill, and never more than its cap in all (one cap for all the archives a
// run lists). So a listing costs bounded memory
// and output whatever the archive holds, and the bytes are the same whether it spills or not.

#include "myrar/program/command_output.h"

#include <cstddef>
#include <string>

namespace myrar {

class SpillBuffer {
public:
    static constexpr std::size_t kPieceBytes = 64 * 1024;

    SpillBuffer(CommandOutput& output, std::size_t maxBytes)
        : output_(output), maxBytes_(maxBytes) {}

    // Adds nothing, now or later, once `text` would take the listing past its cap.
    void add(const std::string& text) {
        if (full_ || text.size() > maxBytes_ - written_) {
            full_ = true;
            return;
        }
        written_ += text.size();
        output_.out += text;
        if (output_.spill && output_.out.size() >= kPieceBytes) {
            output_.spill(output_.out);
            output_.out.clear();
        }
    }

    bool full() const { return full_; }

    // Hands over all that is held, complete or not, when the output has a spill: the end of an
    // archive's listing is told at once, not with the next piece.
    void handOver() {
        if (output_.spill && !output_.out.empty()) {
            output_.spill(output_.out);
            output_.out.clear();
        }
    }

private:
    CommandOutput& output_;
    const std::size_t maxBytes_;
    std::size_t written_ = 0;
    bool full_ = false;
};

} // namespace myrar
