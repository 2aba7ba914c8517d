#include "myrar/program/list_each.h"

#include "myrar/listing_format/exit_codes.h"
#include "myrar/listing_format/listing_format.h"
#include "myrar/program/spill_buffer.h"

#include <new>

namespace myrar {

namespace {

namespace format = listing_format;

const char kOutOfMemory[] = ": 内存不足，已停止列出此压缩包";

std::string endLine(const std::string& endKey, int code) {
    return format::endLineOpening(endKey) + std::to_string(code) + std::string(format::kLineEnd);
}

} // namespace

int listEach(const std::vector<std::string>& archives, const std::optional<std::string>& password,
             const std::string& endKey, CommandOutput& output, const ListingOptions& options) {
    SpillBuffer out(output, options.maxBytes);
    int runCode = kExitOk;
    for (const std::string& archive : archives) {
        int code = kExitOk;
        try {
            code = listArchive(archive, password, out, output, options);
        } catch (const std::bad_alloc&) {
            // This archive holds more than the process can; the memory is free again for the
            // next, and the end line tells the caller not to take what was listed of it.
            output.err += archive + kOutOfMemory + std::string(format::kLineEnd);
            code = kExitTooLarge;
        }
        if (!endKey.empty()) {
            out.add(endLine(endKey, code));
        }
        if (out.full()) {
            return kExitTooLarge;
        }
        out.handOver();
        if (runCode == kExitOk) {
            runCode = code;
        }
    }
    return runCode;
}

} // namespace myrar
