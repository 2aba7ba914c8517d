#pragma once
// What the test program holds through operator new, counted: linked into a test, it replaces
// every form of operator new and delete with one that keeps the count, so a test can weigh what
// a call held at its most.

#include <cstddef>

namespace rr::test {

// The bytes held now.
std::size_t heldBytes();

// The most bytes held since the last call of startPeak(), counted from what was held then.
void startPeak();
std::size_t peakSinceStart();

} // namespace rr::test
