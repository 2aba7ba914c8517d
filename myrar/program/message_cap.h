#pragma once
// One listing may meet the same fault thousands of times (a hostile archive of many damaged
// comments). The error output tells each message a few times, then once that the rest of its
// kind are left out, so it stays small whatever the archive holds.

#include <map>
#include <string>

namespace myrar {

class MessageCap {
public:
    static constexpr unsigned kMaxRepeats = 3;

    // Appends `line` and a CR LF to `err`, unless that line was told kMaxRepeats times.
    void add(std::string& err, const std::string& line) {
        unsigned& told = told_[line];
        if (told > kMaxRepeats) {
            return;
        }
        ++told;
        err += told > kMaxRepeats ? line + " (此后相同的错误不再显示)" : line;
        err += "\r\n";
    }

private:
    std::map<std::string, unsigned> told_;
};

} // namespace myrar
