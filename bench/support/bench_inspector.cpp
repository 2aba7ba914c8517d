/*
 * Builds the archiver deployment and an inspector that works from its paths.
 */
#include "support/bench_inspector.h"

#include "archiver/archiver_image.h"

namespace bench {

// deployment_ is declared before inspector_, so it is built first and its paths exist when they
// are passed on.
BenchInspector::BenchInspector()
    : deployment_(rr::archiver::archiverImage()),
      inspector_(deployment_.archiverPath(), deployment_.workDirectory()) {}

} // namespace bench
