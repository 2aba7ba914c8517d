#pragma once
// The number a volume's file name gives it, for the totals line of a volume whose headers do not
// tell (older archivers store none, and a volume cut short has lost its end record):
// name.partN.rar is volume N, and name.r00, name.r01 ... are volumes 2, 3 ... after name.rar.
// This is all the listing asks of a name; it never finds or names another volume.

#include <cstdint>
#include <string>

namespace myrar {

// Counted from 1; 0 when the name does not tell. Only the first nine digits of a part number
// are read, so no name can overflow it.
std::uint64_t volumeNumberFromName(const std::string& path);

} // namespace myrar
