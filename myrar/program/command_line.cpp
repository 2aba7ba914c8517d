/*
 * Splits one command-line string into tokens and sorts the tokens into command, archive, file
 * arguments and the switches myrar knows. splitCommandLine works on raw text alone. parseArguments
 * takes the tokens after the program name, with the characters that may begin a switch, and leaves
 * it to the caller to refuse the first unknown switch or a bad end key. A later -p with text or a
 * later -vk replaces an earlier one.
 */
#include "myrar/program/command_line.h"

namespace myrar {

namespace {

// "-v" and one more letter, in either case, after the switch prefix the caller checked.
bool isListingSwitch(const std::string& a, char letter) {
    // Only ASCII A to Z are lowered, by adding 32; every other byte passes unchanged.
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    return a.size() == 3 && lower(a[1]) == 'v' && lower(a[2]) == letter;
}

// "-vk" in either case and the text after it, which may be empty.
bool isEndKeySwitch(const std::string& a) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    // Unlike the -ve and -vb test this takes any length, so "-vk" alone matches too and yields an
    // empty key.
    return a.size() >= 3 && lower(a[1]) == 'v' && lower(a[2]) == 'k';
}

constexpr std::size_t kEndKeyStart = 3;

} // namespace

std::vector<std::string> splitCommandLine(std::string_view line) {
    std::vector<std::string> out;
    std::string current;
    bool inToken = false;
    bool quoted = false;
    for (char c : line) {
        if (c == '"') {
            quoted = !quoted;
            // A quote marks a token even with nothing between the quotes, so `a "" b` gives three
            // tokens, the middle one empty; quotes inside a word join it, so `x"y z"` gives the
            // one token `xy z`.
            inToken = true;
            continue;
        }
        if (!quoted && (c == ' ' || c == '\t')) {
            if (inToken) {
                out.push_back(current);
            }
            current.clear();
            inToken = false;
            continue;
        }
        current.push_back(c);
        inToken = true;
    }
    if (inToken) {
        out.push_back(current);
    }
    return out;
}

Arguments parseArguments(const std::vector<std::string>& args, std::string_view switchPrefixes) {
    Arguments out;
    bool switches = true;
    int positional = 0;
    for (const std::string& a : args) {
        // Only the first "--" ends switches; a later one is taken as a positional argument.
        if (switches && a == "--") {
            switches = false;
            continue;
        }
        if (switches && !a.empty() && switchPrefixes.find(a[0]) != std::string_view::npos) {
            if (a.size() >= 2 && (a[1] == 'p' || a[1] == 'P')) {
                // A bare "-p" leaves any password set earlier as it is.
                if (a.size() > 2) {
                    out.password = a.substr(2);
                }
                continue;
            }
            if (isListingSwitch(a, 'e')) {
                out.volumeEnd = true;
                continue;
            }
            if (isListingSwitch(a, 'b')) {
                out.bare = true;
                continue;
            }
            if (isEndKeySwitch(a)) {
                out.endKey = a.substr(kEndKeyStart);
                // An empty key is no key: the caller refuses it as it refuses any bad one.
                if (out.endKey.empty() && out.unknownSwitch.empty()) {
                    out.unknownSwitch = a;
                }
                continue;
            }
            // Only the first unknown switch is kept, so the caller names that one.
            if (out.unknownSwitch.empty()) {
                out.unknownSwitch = a;
            }
            continue;
        }
        if (positional == 0) {
            out.command = a;
        } else if (positional == 1) {
            out.archive = a;
        } else {
            out.files.push_back(a);
        }
        ++positional;
    }
    return out;
}

} // namespace myrar
