/*
 * Builds a two-item archive, in the format Archive has when none is set, whose .exe name carries
 * the given number.
 */
#include "support/tool_archive.h"

#include "tests/support/rar_writer.h"

#include <vector>

namespace bench {

std::string toolArchive(int number) {
    rar_writer::Archive a;
    for (std::string name :
         {std::string("readme.txt"), "bin/tool" + std::to_string(number) + ".exe"}) {
        rar_writer::Item item;
        item.name = name;
        // Both items hold the same short data, so archives for different numbers differ only in
        // their names.
        item.data = "small";
        a.items.push_back(item);
    }
    std::vector<std::uint8_t> bytes = rar_writer::write(a);
    return std::string(bytes.begin(), bytes.end());
}

} // namespace bench
