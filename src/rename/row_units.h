#pragma once
// Which unit a row's archive belongs to. A single archive is a unit of its own. A volume set
// is taken as a whole at its first volume: every volume from the first to the last surveyed
// and listed, and the set's other rows then passed over, as their files went with it. A set
// that cannot be taken whole is told once, at the row that found the fault.

#include "rename/archive_unit.h"
#include "rename/file_operations.h"
#include "rename/inspection.h"
#include "rename/verdict.h"

#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace rr::rename {

class RowUnits {
public:
    RowUnits(FileOperations& files, Inspection& looks);

    // The unit to decide on, or, when there is none, the row's verdict already.
    struct Formed {
        std::optional<ArchiveUnit> unit;
        Verdict verdict;
    };
    Formed form(Member row);

    // True for the row of a volume whose set was already dealt with: nothing more to do.
    bool isDealtWith(const std::string& path) const;

    // Later volumes met before any first volume took their set, and never taken since: a row
    // each set, with the path of the volume it was first met at. Asked once, after the last row.
    std::vector<std::pair<Verdict, std::string>> leftOver();

private:
    Formed fromLaterVolume(const VolumeName& name, const std::string& path);
    Formed fromFirstVolume(const VolumeName& name, Member first);
    void remember(const std::vector<std::string>& paths);

    struct Waiting {
        std::string key;
        std::string path;
        unsigned number = 0;
        std::string firstPath;
    };

    FileOperations& files_;
    Inspection& looks_;
    // Folded paths of the volumes already dealt with, and the keys of the sets already told of.
    std::set<std::string> dealtWith_;
    std::set<std::string> told_;
    std::vector<Waiting> waiting_;
};

} // namespace rr::rename
