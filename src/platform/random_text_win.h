#pragma once
// Text no one can guess: `bytes` bytes from the system's random number generator, as lower-case
// hexadecimal digits. Empty when the generator fails, so a caller never takes a guessable text
// for a secret one.

#include <cstddef>
#include <string>

namespace rr::platform {

std::string randomHex(std::size_t bytes);

} // namespace rr::platform
