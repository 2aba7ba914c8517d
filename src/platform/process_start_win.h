#pragma once
// Starting a console program directly, never through a command interpreter, so no character
// of its arguments is ever taken as a command.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>

namespace rr::platform {

constexpr std::uint32_t kNoTimeLimit = std::numeric_limits<std::uint32_t>::max();

// The memory a started program may commit; past it its allocations fail. The archiver needs a
// few MiB for a listing, and at most some 300 MiB for a comment's text model and window.
constexpr std::size_t kProgramMemoryLimit = std::size_t{512} << 20;

// How long a started program may run. A program that is still running when its time is up,
// or when `stop` is set, is ended; so is every program started here when this process ends,
// however it ends, so none stays behind unseen.
//
// Each program runs alone in a job of its own: it may commit no more than `memoryLimitBytes`,
// may start no program of its own, and ends at an unhandled exception without a dialog that
// nobody would answer.
struct RunLimits {
    std::uint32_t timeLimitMs = kNoTimeLimit;
    // Set from another thread: the program is ended within a fraction of a second.
    const std::atomic<bool>* stop = nullptr;
    // A program that writes its output as it goes is ended too when its output has not grown
    // for this long: one that has stopped answering is told from one still at work.
    std::uint32_t quietLimitMs = kNoTimeLimit;
    std::size_t memoryLimitBytes = kProgramMemoryLimit;
};

struct ProcessRun {
    enum class Outcome {
        kNotStarted, // the output file cannot be made or the program does not start
        kEnded,
        kTimedOut, // ended by this process when its time was up
        kStalled,  // ended by this process when its output stood still for quietLimitMs
        kStopped,  // ended by this process when `stop` was set
        kLost,     // ended by this process when waiting for it or for its exit code failed
    };
    Outcome outcome = Outcome::kNotStarted;
    // The program's exit code, when it ended on its own.
    std::uint32_t exitCode = 0;

    bool ended() const { return outcome == Outcome::kEnded; }
    // Started, but ended by this process: whatever it wrote is not to be taken.
    bool cutOff() const {
        return outcome == Outcome::kTimedOut || outcome == Outcome::kStalled ||
               outcome == Outcome::kStopped || outcome == Outcome::kLost;
    }
};

// Starts `program` with the whole `commandLine` (the program's own name first), detached from
// any console (so no window shows and no console host holds the output file), the standard
// output written into `outputPath` (a new file: a file already under that name is never written
// over; empty text for none), standard input and error on the null device, and waits for its
// end within `limits`. A program cut off has let go of its files on return.
ProcessRun runAndWait(const std::string& program, const std::string& commandLine,
                      const std::string& outputPath, const RunLimits& limits = {});

} // namespace rr::platform
