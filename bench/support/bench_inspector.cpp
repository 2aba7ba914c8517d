#include "support/bench_inspector.h"

#include "archiver/archiver_image.h"

namespace bench {

BenchInspector::BenchInspector()
    : deployment_(rr::archiver::deployArchiver(rr::archiver::archiverImage())),
      work_(deployment_.temporaryDirectory), inspector_(deployment_.archiverPath(), work_.path()) {}

} // namespace bench
