#include "archiver/deployment.h"

#include "archiver/command_line.h"
#include "platform/file_io_win.h"

#include <windows.h>

namespace rr::archiver {

namespace {

constexpr DWORD kTempPathBuffer = 260;

// GetTempPathA fills a buffer of spaces; when it writes nothing the spaces stay and make no
// valid directory, so no work directory is made.
std::string temporaryDirectory() {
    std::string buffer(kTempPathBuffer, ' ');
    buffer.push_back('\0');
    GetTempPathA(kTempPathBuffer, buffer.data());
    return buffer.substr(0, buffer.find('\0'));
}

} // namespace

Deployment::Deployment(std::string_view image, const std::string& temporary)
    : work_(temporary.empty() ? temporaryDirectory() : temporary) {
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
