#pragma once
// Bare process starts: what a benchmark sets its figures beside, one process start being the
// floor of anything that runs a program.

#include <string>

namespace bench {

// Seconds for `count` starts of `program` (with no arguments), each waited for; 0 for none or
// without a program.
double bareStarts(const std::string& program, int count = 1);

} // namespace bench
