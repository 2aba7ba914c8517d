#pragma once
// A directory of this process's own under the Temporary directory, for the archiver and its
// output files. It is made afresh under a random name that only the user can open, never taken
// over from whatever stands under a name already: what runs from it and what is read from it
// is what this process put there. Removed, with what is left in it, when the owner goes away.

#include <functional>
#include <string>

namespace rr::platform {

class WorkDirectory {
public:
    // A name for the directory, new at each call.
    using NameSource = std::function<std::string()>;

    // `parent` ends in a backslash. `names` gives the names tried, "rarrename-" and 16 random
    // hexadecimal digits unless a test gives others; a name under which anything stands is
    // passed over for the next.
    explicit WorkDirectory(const std::string& parent, const NameSource& names = randomName);
    ~WorkDirectory();
    WorkDirectory(const WorkDirectory&) = delete;
    WorkDirectory& operator=(const WorkDirectory&) = delete;

    // Ends in a backslash; empty when no directory could be made.
    const std::string& path() const { return path_; }

    static std::string randomName();

private:
    std::string path_;
};

} // namespace rr::platform
