#pragma once
// Starting a console program directly, never through a command interpreter, so no character
// of its arguments is ever taken as a command.

#include <atomic>
#include <cstdint>
#include <limits>
#include <string>

namespace rr::platform {

constexpr std::uint32_t kNoTimeLimit = std::numeric_limits<std::uint32_t>::max();

// How long a started program may run. A program that is still running when its time is up,
// or when `stop` is set, is ended; so is every program started here when this process ends,
// however it ends, so none stays behind unseen.
struct RunLimits {
    std::uint32_t timeLimitMs = kNoTimeLimit;
    // Set from another thread: the program is ended within a fraction of a second.
    const std::atomic<bool>* stop = nullptr;
};

struct ProcessRun {
    enum class Outcome {
        kNotStarted, // the output file cannot be made or the program does not start
        kEnded,
        kTimedOut, // ended by this process when its time was up
        kStopped,  // ended by this process when `stop` was set
    };
    Outcome outcome = Outcome::kNotStarted;
    // The program's exit code, when it ended on its own.
    std::uint32_t exitCode = 0;

    bool ended() const { return outcome == Outcome::kEnded; }
    bool cutOff() const { return outcome == Outcome::kTimedOut || outcome == Outcome::kStopped; }
};

// Starts `program` with the whole `commandLine` (the program's own name first), detached from
// any console (so no window shows and no console host holds the output file), the standard
// output written into `outputPath` (a new file: a file already under that name is never written
// over; empty text for none), standard input and error on the null device, and waits for its
// end within `limits`. A program cut off has let go of its files on return.
ProcessRun runAndWait(const std::string& program, const std::string& commandLine,
                      const std::string& outputPath, const RunLimits& limits = {});

} // namespace rr::platform
