#include "archiver/deployment.h"

#include "archiver/command_line.h"
#include "platform/file_io_win.h"

namespace rr::archiver {

Deployment::Deployment(std::string_view image, const std::string& temporary)
    : work_(temporary.empty() ? platform::temporaryDirectory() : temporary) {
    if (image.empty() || work_.path().empty()) {
        return;
    }
    const std::string path = archiverPath();
    // Between the write and the hold only this user could reach the file; the comparison
    // shows it is still the image, and from then on nobody can change it.
    if (platform::writeNewFile(path, image)) {
        held_ = platform::holdIfSame(path, image);
    }
}

std::string Deployment::archiverPath() const {
    return work_.path().empty() ? std::string() : work_.path() + std::string(kArchiverName);
}

} // namespace rr::archiver
