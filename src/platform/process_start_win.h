#pragma once
// Starting a console program directly, never through a command interpreter, so no character
// of its arguments is ever taken as a command.

#include <cstdint>
#include <string>

namespace rr::platform {

// Starts `program` with the whole `commandLine` (the program's own name first), detached from
// any console (so no window shows and no console host holds the output file), the standard
// output written into `outputPath` (created afresh; empty text
// for none), standard input and error on the null device, and waits for its end.
struct ProcessRun {
    enum class Outcome {
        kNotStarted, // the output file cannot be made or the program does not start
        kEnded,
    };
    Outcome outcome = Outcome::kNotStarted;
    // The program's exit code, when it ended.
    std::uint32_t exitCode = 0;

    bool ended() const { return outcome == Outcome::kEnded; }
};

ProcessRun runAndWait(const std::string& program, const std::string& commandLine,
                      const std::string& outputPath);

} // namespace rr::platform
