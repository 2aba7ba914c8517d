#pragma once
// List archive as the run does it, for the figure a run is measured against: the archiver
// deployed as the run deploys it and an inspector of the benchmark's own, working in a
// folder outside the trees the runs rename.

#include "archiver/archive_inspector.h"
#include "archiver/deployment.h"

#include <string>

namespace bench {

class BenchInspector {
public:
    BenchInspector();

    rr::archiver::Listing list(const std::string& path) { return inspector_.list(path); }

private:
    rr::archiver::Deployment deployment_;
    rr::archiver::ArchiveInspector inspector_;
};

} // namespace bench
