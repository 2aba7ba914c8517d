// Lists one archive with the stand-in archiver and no time limit, as a run of the tool does:
// the test ends this program from outside while the archiver is still running.
//   archiver_runner <archiver> <work directory without its last backslash> <archive>

#include "archiver/archive_inspector.h"

#include <string>

int main(int argc, char** argv) {
    if (argc != 4) {
        return 2;
    }
    rr::archiver::ArchiveInspector inspector(argv[1], std::string(argv[2]) + "\\", {});
    return inspector.list(argv[3]).result() == rr::archiver::kNoListing ? 1 : 0;
}
