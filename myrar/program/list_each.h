#pragma once
// `v` over several archives in one run: each listed in turn exactly as it would be alone, one
// cap on the output of them all, and with an end key each closed by its end line, which tells
// the caller that archive's exit code (the layout is myrar/listing_format). One run carries
// many archives, so a caller pays one program start for all of them.

#include "myrar/program/command_output.h"
#include "myrar/program/listing.h"

#include <optional>
#include <string>
#include <vector>

namespace myrar {

// Lists `archives` in order; `endKey` empty for no end lines. Each archive's listing is handed
// over as soon as it ends (when the output has a spill). Returns kExitOk when every archive
// listed cleanly, kExitTooLarge when the cap stopped the run (that archive and those after it
// have no end line), and otherwise the exit code of the first archive that failed.
int listEach(const std::vector<std::string>& archives, const std::optional<std::string>& password,
             const std::string& endKey, CommandOutput& output, const ListingOptions& options = {});

} // namespace myrar
