#include "archiver/command_line.h"

namespace rr::archiver {

namespace {

constexpr char kQuote = '"';

bool quotable(std::string_view path) {
    return !path.empty() && path.find(kQuote) == std::string_view::npos;
}

std::string quoted(std::string_view path) {
    std::string out(1, kQuote);
    out += path;
    out += kQuote;
    return out;
}

std::string passwordSwitch() {
    return "-p" + quoted(kPassword);
}

} // namespace

ListingCommand listingCommand(std::string_view archiverPath, std::string_view endKey,
                              const std::vector<std::string>& archives, std::size_t first,
                              std::size_t most) {
    ListingCommand command;
    if (!quotable(archiverPath) || endKey.empty()) {
        return command;
    }
    // -ve: a volume's listing tells whether another volume follows, which a volume ending at a
    // file's end does not show otherwise. -vb: no file comments or stream lines, which the tool
    // never reads and which an archive can make expand a thousandfold.
    command.line =
        quoted(archiverPath) + " v -ve -vb -vk" + std::string(endKey) + " " + passwordSwitch();
    for (std::size_t i = first; i < archives.size() && command.archives < most; ++i) {
        const std::string& path = archives[i];
        if (!quotable(path) || command.line.size() + 1 + path.size() + 2 > kMaxCommandLine) {
            break;
        }
        command.line += " " + quoted(path);
        ++command.archives;
    }
    return command;
}

std::optional<std::string> commentCommand(std::string_view archiverPath,
                                          std::string_view archivePath,
                                          std::string_view commentPath) {
    if (!quotable(archiverPath) || !quotable(archivePath) || !quotable(commentPath)) {
        return std::nullopt;
    }
    return quoted(archiverPath) + " cw " + quoted(archivePath) + "  " + quoted(commentPath) + " " +
           passwordSwitch();
}

} // namespace rr::archiver
