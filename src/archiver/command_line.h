#pragma once
// The two inspection command lines, started directly (never through a command interpreter).
//
// The archiver reads its raw command line: spaces separate arguments and double quotes group
// them and are dropped, backslashes included literally. So every path goes in double quotes
// and reaches the archiver byte for byte, whatever it holds (spaces, & ^ % ! ( ) , ; = ' and
// two-byte characters whose second byte is "\"). A double quote cannot be quoted, and no
// Windows file name holds one, so such a path gives no command line.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rr::archiver {

constexpr std::string_view kArchiverName = "myrar.exe";
constexpr std::string_view kPassword = "qk5913";

// The longest command line Windows starts a program with, its terminating NUL aside.
constexpr std::size_t kMaxCommandLine = 32766;

struct ListingCommand {
    std::string line;
    // How many of the archives asked for the line names, from the first on.
    std::size_t archives = 0;
};

// "<archiver>" v -ve -vb -vk<key> -p"qk5913" "<archive>"...; its standard output is the
// listings, each closed by its end line carrying `endKey`. It names archives[first] and those
// after it, as many as `most` and one command line hold, stopping before one that cannot be
// quoted; a line naming none (archives = 0) when the first cannot be named.
ListingCommand listingCommand(std::string_view archiverPath, std::string_view endKey,
                              const std::vector<std::string>& archives, std::size_t first,
                              std::size_t most);

// "<archiver>" cw "<archive>"  "<comment file>" -p"qk5913"
std::optional<std::string> commentCommand(std::string_view archiverPath,
                                          std::string_view archivePath,
                                          std::string_view commentPath);

} // namespace rr::archiver
