#pragma once
// Benchmarks under Wine are handed host paths by their run scripts.

#include <string>

namespace bench {

// The Windows path of a host path ("/a/b" becomes "Z:\a\b"); any other path as it is.
std::string hostPath(std::string path);

} // namespace bench
