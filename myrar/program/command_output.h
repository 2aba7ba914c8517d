#pragma once
// What myrar's commands write: standard and error output kept in strings, so that tests see
// exactly the bytes the console gets; the banner every command begins with; and what a command
// tells when the archive cannot be read. All text is code page 936, lines end CR LF.

#include "myrar/status/status.h"

#include <functional>
#include <string>

namespace myrar {

struct CommandOutput {
    std::string out; // standard output
    std::string err; // error output
    // When set, a long listing hands what is complete of `out` over in pieces of some 64 KiB
    // and keeps only the rest, so memory stays bounded whatever the archive holds. The bytes
    // handed over and then left in `out` are those an unset `spill` leaves in `out` alone.
    std::function<void(const std::string&)> spill;
};

// The two banner lines of our own, each with its CR LF, after the leading empty line.
std::string bannerLines();

// Tells why the archive at `path` could not be read, in the output the message belongs in;
// returns the exit code for it.
int tellFailure(Status s, const std::string& path, CommandOutput& output);

} // namespace myrar
