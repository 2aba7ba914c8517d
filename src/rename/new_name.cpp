/*
 * Builds an archive's new name from its entries and rejects any name or path that is not one plain
 * file in the archive's own directory. findNewName drives it: for each entry ending in the suffix
 * test it takes the entry name's last piece, swaps the suffix for ".rar", then checks the result
 * with isPlainFileName and the path length limit.
 */
#include "rename/new_name.h"

#include "platform/cp936_text.h"

#include <array>

namespace rr::rename {

namespace {

constexpr char kSeparator = '\\';
constexpr std::string_view kForbidden = "\\/:*?\"<>|";
constexpr unsigned char kFirstPrintable = 0x20;
constexpr unsigned char kFirstTrailByte = 0x40;
constexpr unsigned char kDelete = 0x7F;
constexpr unsigned char kLastTrailByte = 0xFE;

constexpr std::array<std::string_view, 6> kDeviceNames = {"con", "prn",    "aux",
                                                          "nul", "conin$", "conout$"};
// COM1-COM9 and LPT1-LPT9.
constexpr std::array<std::string_view, 2> kNumberedDevices = {"com", "lpt"};

// A trail byte must lie from kFirstTrailByte to kLastTrailByte and must not be kDelete; a lead
// byte followed by any other byte makes the whole name fail.
bool isValidTrailByte(unsigned char b) {
    return b >= kFirstTrailByte && b <= kLastTrailByte && b != kDelete;
}

bool hasOnlyPlainCharacters(std::string_view name) {
    for (std::size_t pos = 0; pos < name.size();) {
        auto b = static_cast<unsigned char>(name[pos]);
        if (cp936::isLeadByte(b)) {
            if (pos + 1 >= name.size() ||
                !isValidTrailByte(static_cast<unsigned char>(name[pos + 1]))) {
                return false;
            }
            pos += 2;
            continue;
        }
        if (b < kFirstPrintable ||
            kForbidden.find(static_cast<char>(b)) != std::string_view::npos) {
            return false;
        }
        ++pos;
    }
    return true;
}

// Windows takes the part before the first dot, less trailing spaces, as the device name.
bool isDeviceName(std::string_view name) {
    // With no dot, find gives npos and substr keeps the whole name; "COM3 .txt" gives the stem
    // "com3 ", trimmed to "com3", which matches below.
    std::string stem = cp936::asciiLower(name.substr(0, name.find('.')));
    while (!stem.empty() && stem.back() == ' ') {
        stem.pop_back();
    }
    for (auto device : kDeviceNames) {
        if (stem == device) {
            return true;
        }
    }
    // Only four characters ending in a digit 1 to 9 match, so "com0" and "com10" pass as ordinary
    // names.
    for (auto device : kNumberedDevices) {
        if (stem.size() == 4 && stem.compare(0, 3, device) == 0 && stem[3] >= '1' &&
            stem[3] <= '9') {
            return true;
        }
    }
    return false;
}

} // namespace

std::string entryFileName(std::string_view entryName) {
    // The separator search goes through cp936, so a trail byte equal to the separator does not cut
    // a character in two.
    std::size_t cut = cp936::findLast(entryName, kSeparator);
    if (cut == std::string_view::npos) {
        return std::string(entryName);
    }
    auto pieces = cp936::split(entryName, kSeparator);
    return pieces.empty() ? std::string() : pieces.back();
}

std::optional<std::string> newArchiveName(std::string_view fileName, std::size_t suffixLength) {
    // "setup.exe" with the suffix test ".exe" (4 bytes) gives "setup.rar"; a file name of ".exe"
    // alone is cut to nothing and gives no name.
    if (fileName.size() <= suffixLength) {
        return std::nullopt;
    }
    std::string name(fileName.substr(0, fileName.size() - suffixLength));
    name += kArchiveExtension;
    return name;
}

bool isPlainFileName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") {
        return false;
    }
    if (name.back() == ' ' || name.back() == '.') {
        return false;
    }
    return hasOnlyPlainCharacters(name) && !isDeviceName(name);
}

std::string directoryOf(std::string_view path) {
    std::size_t cut = cp936::findLast(path, kSeparator);
    if (cut == std::string_view::npos) {
        return std::string();
    }
    return std::string(path.substr(0, cut + 1));
}

std::string fileNameOf(std::string_view path) {
    return std::string(path.substr(directoryOf(path).size()));
}

NameSearch findNewName(const std::vector<const archiver::ListedEntry*>& entries,
                       std::string_view directory, std::string_view suffixTest) {
    NameSearch search;
    for (const archiver::ListedEntry* entry : entries) {
        if (!cp936::endsWith(entry->name, suffixTest, cp936::Case::IgnoreAscii)) {
            continue;
        }
        std::optional<std::string> name =
            newArchiveName(entryFileName(entry->name), suffixTest.size());
        // An empty directory also counts as not plain, so it is reported as kCharacters.
        const bool plain = name && isPlainFileName(*name) && !directory.empty();
        // kMaxPath counts the NUL, so the joined length must stay below 260: a 250-byte directory
        // with a 10-byte name is too long.
        if (!plain || directory.size() + name->size() >= kMaxPath) {
            // Only the first matching entry sets the problem; later entries are still tried and
            // may yet give a name.
            if (!search.anyMatched) {
                search.problem = plain ? NameProblem::kTooLong : NameProblem::kCharacters;
            }
            search.anyMatched = true;
            continue;
        }
        search.anyMatched = true;
        search.name = std::move(name);
        return search;
    }
    return search;
}

PathProblem pathProblem(std::string_view path) {
    // "?" is below every trail byte, so it never stands inside a two-byte character.
    if (path.find('?') != std::string_view::npos) {
        return PathProblem::kUnshownName;
    }
    // The "?" check comes first, so a path with both problems is reported as kUnshownName.
    if (path.size() >= kMaxPath) {
        return PathProblem::kTooLong;
    }
    return PathProblem::kNone;
}

} // namespace rr::rename
