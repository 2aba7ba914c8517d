#pragma once
// The comment command (`cw`): writes an archive's comment, as it is stored, into a file.

#include "myrar/program/command_output.h"

#include <optional>
#include <string>

namespace myrar {

// What cw needs from the system besides reading the archive.
struct CommentTarget {
    bool (*exists)(const std::string& path);
    // Asks whether to overwrite; false when there is no console to ask or the answer is no.
    bool (*confirmOverwrite)(const std::string& question);
    bool (*write)(const std::string& path, const std::string& bytes);
};

// Writes the comment of the archive at `path` to `destination`; returns the exit code.
int writeComment(const std::string& path, const std::string& destination,
                 const std::optional<std::string>& password, const CommentTarget& target,
                 CommandOutput& output);

} // namespace myrar
