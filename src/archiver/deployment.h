#pragma once
// Archiver deployment: writes the archiver the tool carries into the user's Temporary
// directory as myrar.exe, before the first inspection of a run.

#include <string>
#include <string_view>

namespace rr::archiver {

struct Deployment {
    // As GetTempPathA gives it, ending in a backslash.
    std::string temporaryDirectory;
    // False when myrar.exe could not be written; an earlier copy (held by another running
    // copy of the tool, say) then stays as it was and is used as it is.
    bool written = false;

    std::string archiverPath() const;
    // True when inspections can start an archiver: this deployment wrote it, or a copy that
    // could not be overwritten is there.
    bool usable() const;
};

// Told once in a run whose archiver could neither be written nor found.
constexpr char kArchiverMissingText[] =
    "无法在临时目录中写出压缩包查看程序 myrar.exe：本次未能查看任何压缩包，所有文件保持原样。";

// Looks the Temporary directory up afresh and writes the whole image again.
Deployment deployArchiver(std::string_view image);

} // namespace rr::archiver
