/*
 * Gives the archiver image the tool carries within its own program resources.
 */
#include "archiver/archiver_image.h"

#include "platform/file_io_win.h"

namespace rr::archiver {

std::string_view archiverImage() {
    return platform::programResource(kArchiverImageResource);
}

} // namespace rr::archiver
