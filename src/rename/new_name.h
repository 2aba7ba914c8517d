#pragma once
// Forming an archive's new name from an entry of the archive, and the rules that keep a name
// taken from an archive (untrusted input) from reaching anything but a plain file name in
// the archive's own directory.

#include "archiver/listing.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rr::rename {

// Longest full path, its terminating NUL included, that the tool hands to the file system.
constexpr std::size_t kMaxPath = 260;
constexpr std::string_view kArchiveExtension = ".rar";

// The last "\" piece of an entry name (the whole name when it holds no "\" character).
std::string entryFileName(std::string_view entryName);

// The entry file name less its last `suffixLength` bytes, followed by ".rar". Nothing when
// the cut leaves no name (an entry file name that is the suffix test text alone).
std::optional<std::string> newArchiveName(std::string_view fileName, std::size_t suffixLength);

// True for a name that the file system takes as one plain file in a directory: not empty,
// no \ / : * ? " < > | or control character, no reserved device name (with any extension),
// not ending in a space or a dot, not "." or "..", and valid two-byte characters throughout.
bool isPlainFileName(std::string_view name);

// The text up to and including the last "\" character, or empty text when there is none.
std::string directoryOf(std::string_view path);

// The text after the last "\" character.
std::string fileNameOf(std::string_view path);

// The new archive name ("setup.rar") that the first matching entry giving a usable name in
// `directory` gives, and whether any entry matched at all. An entry that gives no usable name
// (a device name, a character a name cannot hold, a path too long) is passed over for the next.
enum class NameProblem {
    kCharacters, // no plain file name: a device name, a character a name cannot hold
    kTooLong,    // the new path would be too long
};
struct NameSearch {
    std::optional<std::string> name;
    bool anyMatched = false;
    // When no name was found: why the first matching entry gave none.
    NameProblem problem = NameProblem::kCharacters;
};
NameSearch findNewName(const std::vector<const archiver::ListedEntry*>& entries,
                       std::string_view directory, std::string_view suffixTest);

// Why a path the walk found cannot be handed to the file system's narrow calls, if it cannot.
// The walk gives "?" for each character of a name that code page 936 cannot hold, and no
// file name holds a "?" of its own.
enum class PathProblem { kNone, kUnshownName, kTooLong };
PathProblem pathProblem(std::string_view path);

} // namespace rr::rename
