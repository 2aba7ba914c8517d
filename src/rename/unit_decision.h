#pragma once
// What becomes of one unit, a single archive or a whole volume set: renamed after the first
// usable matching entry of its members, in order; deleted when every new name holds a
// byte-for-byte copy of the member that would take it; otherwise kept under its old names.

#include "rename/archive_unit.h"
#include "rename/file_operations.h"
#include "rename/inspection.h"
#include "rename/verdict.h"

#include <string>

namespace rr::rename {

Verdict decide(const ArchiveUnit& unit, const std::string& suffixTest, FileOperations& files,
               Inspection& looks);

} // namespace rr::rename
