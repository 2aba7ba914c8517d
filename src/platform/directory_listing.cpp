#include "platform/directory_listing.h"

#include "text/cp936_text.h"

namespace rr::platform {

namespace {

// A "\" that is a character of its own, not the second byte of a two-byte one.
bool endsWithSeparator(std::string_view path) {
    return !path.empty() && cp936::findLast(path, '\\') == path.size() - 1;
}

} // namespace

std::string joinPath(std::string_view directory, std::string_view name) {
    std::string path(directory);
    if (!endsWithSeparator(directory)) {
        path += '\\';
    }
    path += name;
    return path;
}

} // namespace rr::platform
