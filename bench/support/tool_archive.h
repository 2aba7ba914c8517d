#pragma once
// The plain archive the rename benchmarks rename: a readme and one .exe named after the
// archive's number, so that each archive of a folder takes a name of its own.

#include <string>

namespace bench {

// The bytes of an archive holding "readme.txt" and "bin/tool<number>.exe".
std::string toolArchive(int number);

} // namespace bench
