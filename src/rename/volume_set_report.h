#pragma once
// The lower list's rows about a volume set: first what happened to the set, then the path of
// the volume whose row the loop was at. Rows about one volume name it by its file name.

#include "rename/run_texts.h"
#include "rename/volume_set_step.h"

#include <string>
#include <string_view>
#include <vector>

namespace rr::rename {

// The rows for one action: none when there is nothing to tell, one more per volume left
// under its new name by a failed undo.
std::vector<std::string> setReportRows(const SetAction& action, const std::string& path);

} // namespace rr::rename
