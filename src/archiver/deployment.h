#pragma once
// Archiver deployment: writes the archiver the tool carries into a work directory freshly made
// for it under the user's Temporary directory, as myrar.exe, and holds it there unchanged. The
// archiver the tool runs is always its own: never a file that stood there before, and never
// one changed after it was written.

#include "platform/unique_handle_win.h"
#include "platform/work_directory_win.h"

#include <string>
#include <string_view>

namespace rr::archiver {

class Deployment {
public:
    // Makes the work directory under `temporary` (ending in a backslash; the user's
    // Temporary directory, as GetTempPathA gives it, when empty), writes `image` into it as a
    // new file, opens it again shared for reading only and compares it with `image`.
    explicit Deployment(std::string_view image, const std::string& temporary = {});
    Deployment(const Deployment&) = delete;
    Deployment& operator=(const Deployment&) = delete;

    // True when the archiver stands written and checked: inspections can start it. Nothing
    // else is ever started in its place.
    bool usable() const { return held_.valid(); }
    // The directory for the archiver's output files too, ending in a backslash; empty when it
    // could not be made.
    const std::string& workDirectory() const { return work_.path(); }
    // Where the archiver stands; empty when there is no work directory.
    std::string archiverPath() const;

private:
    // Closed before the directory goes, with the archiver and whatever else it holds.
    platform::WorkDirectory work_;
    platform::UniqueHandle held_;
};

// Told once in a run whose archiver could not be written.
constexpr char kArchiverMissingText[] =
    "本程序的读取组件无法在临时目录中准备好：本次未能查看任何压缩包，所有文件保持原样。";

} // namespace rr::archiver
