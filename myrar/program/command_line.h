#pragma once
// Splits myrar's command line into command, archive, file arguments and switches.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace myrar {

// Arguments separated by spaces or tabs; a double quote starts or ends a quoted stretch and
// is dropped. The first token (the program) is part of the result.
std::vector<std::string> splitCommandLine(std::string_view line);

struct Arguments {
    std::string command;
    std::string archive;
    // For `v` further archives; for `cw` the first is the comment file.
    std::vector<std::string> files;
    std::optional<std::string> password;
    std::string unknownSwitch; // non-empty when a switch is not known
    // -ve: a volume's listing tells after its totals line what its end record says.
    bool volumeEnd = false;
    // -vb: entries without their file comments and stream lines, which the tool never reads.
    bool bare = false;
    // -vk<key>: each archive's listing closed by an end line carrying this key (checked by the
    // caller against the listing format); empty when not given.
    std::string endKey;
};

// args: the arguments after the program name. switchPrefixes: the characters that begin a
// switch ("-/" on Windows; "-" natively, where paths begin with "/").
Arguments parseArguments(const std::vector<std::string>& args, std::string_view switchPrefixes);

} // namespace myrar
