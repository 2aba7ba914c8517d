/*
 * Maps an absolute host path onto Wine's Z: drive, so "/tmp/x" becomes "Z:\tmp\x"; empty or other
 * paths come back unchanged.
 */
#include "support/host_path.h"

#include <algorithm>

namespace bench {

std::string hostPath(std::string path) {
    if (path.empty() || path[0] != '/') {
        return path;
    }
    std::replace(path.begin(), path.end(), '/', '\\');
    return "Z:" + path;
}

} // namespace bench
