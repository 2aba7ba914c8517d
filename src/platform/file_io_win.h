#pragma once
// Whole-file reading and writing, and removing a file.

#include "platform/unique_handle_win.h"

#include <cstddef>
#include <limits>
#include <string>
#include <string_view>

namespace rr::platform {

// Creates or truncates `name` (written only, shared with no one) and writes all bytes in one
// piece. False without touching the disk for an empty name; false when the file cannot be
// opened, or when the write fails (the file then stays as far as it was written).
bool writeFile(const std::string& name, std::string_view bytes);

// Creates `name` and writes all bytes into it. A file already standing under the name is
// never opened: false, leaving it as it is. False too, leaving nothing, when the write fails.
bool writeNewFile(const std::string& name, std::string_view bytes);

// Opens the existing file `name` for reading, letting others only read it, and gives the
// handle only when the file holds exactly `expected`. While the handle is held nobody can
// write, rename or delete the file: it stays what was checked.
UniqueHandle holdIfSame(const std::string& name, std::string_view expected);

constexpr std::size_t kAnySize = std::numeric_limits<std::size_t>::max();

// The whole content of an existing file, opened for reading and letting others read. A
// missing, empty or unreadable file, a file larger than `maxBytes`, or an empty name, gives
// no bytes.
std::string readFile(const std::string& name, std::size_t maxBytes = kAnySize);

// As readFile, but waits up to `waitMs` while another process still holds the file open for
// writing: a program that has just ended may not yet have let go of its output file.
std::string readFileWhenReleased(const std::string& name, std::size_t maxBytes = kAnySize,
                                 unsigned waitMs = 2000);

// True when a file (not a folder) stands under `name`.
bool isFile(const std::string& name);

// Removes the file if there is one; true when none is left under the name.
bool removeFile(const std::string& name);

} // namespace rr::platform
