/*
 * Times repeated starts of a program with no arguments, each one waited for.
 */
#include "support/bare_starts.h"

#include "platform/process_start_win.h"
#include "support/stopwatch.h"

namespace bench {

double bareStarts(const std::string& program, int count) {
    if (program.empty()) {
        return 0;
    }
    const auto start = Clock::now();
    for (int i = 0; i < count; ++i) {
        // The command line holds only the quoted program path.
        rr::platform::runAndWait(program, "\"" + program + "\"", "");
    }
    return secondsSince(start);
}

} // namespace bench
