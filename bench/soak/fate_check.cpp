/*
 * Checks a finished run against the tree's expectations in two ways. checkFates reads every file
 * under the root into a map from relative path to bytes, then lets each expected file claim
 * (erase) the entry its fate says should remain, so whatever is left in the map afterwards is a
 * file no expectation accounts for. checkReports builds the row each acted-on file should have
 * left in the lower list from the rename loop's text pieces, and matches those rows against a
 * multiset of the actual rows. Both collect mismatch lines for the reader rather than stopping at
 * the first.
 */
#include "bench/soak/fate_check.h"

#include <windows.h>

#include "rename/rename_loop.h"

#include <map>
#include <optional>
#include <set>

namespace soak {

namespace {

using Disk = std::map<std::string, std::string>; // relative path -> bytes

// Reads in 4096-byte pieces until ReadFile fails or returns no bytes. A file that cannot be opened
// still gets a marker string in place of its bytes, so it counts as present in the map, and claim
// then compares the marker like any other content.
std::string readWhole(const std::string& path) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return "<unreadable>";
    }
    std::string bytes;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(file, buffer, sizeof(buffer), &got, nullptr) && got > 0) {
        bytes.append(buffer, got);
    }
    CloseHandle(file);
    return bytes;
}

// Recurses depth-first, keying each file by its path below root joined with backslashes.
// Directories get no entry of their own, so an empty folder never shows up in the check. A folder
// that cannot be listed adds nothing.
void readFolder(const std::string& root, const std::string& relative, Disk& disk) {
    std::string folder = relative.empty() ? root : root + "\\" + relative;
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA((folder + "\\*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) {
        return;
    }
    do {
        std::string name = data.cFileName;
        // FindFirstFile lists entries for the folder itself and its parent; recursing into them
        // would never end.
        if (name == "." || name == "..") {
            continue;
        }
        std::string rel = relative.empty() ? name : relative + "\\" + name;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            readFolder(root, rel, disk);
        } else {
            disk[rel] = readWhole(root + "\\" + rel);
        }
    } while (FindNextFileA(find, &data));
    FindClose(find);
}

// Takes the file at `rel` off the disk map when it holds `bytes`; the reason why not otherwise.
std::string claim(Disk& disk, const std::string& rel, const std::string& bytes) {
    auto it = disk.find(rel);
    if (it == disk.end()) {
        return "missing";
    }
    if (it->second != bytes) {
        return "holds other bytes";
    }
    // Erasing the entry is what lets checkFates report leftovers. A second expectation on the same
    // path then finds it missing.
    disk.erase(it);
    return {};
}

// Returns an empty string when the file met its fate, otherwise the reason. A renamed file's old
// path must be gone, and its new name is looked up under the old path's folderOf, or alone when
// that is empty. A Recycled file is only checked for absence and claims nothing.
std::string checkOne(const Expected& e, Disk& disk) {
    switch (e.fate) {
    case Fate::Untouched: {
        std::string why = claim(disk, e.relative, e.bytes);
        return why.empty() ? why : "should be untouched, " + why;
    }
    case Fate::Renamed: {
        if (disk.count(e.relative) != 0) {
            return "should be renamed to " + e.newName + ", still there";
        }
        std::string folder = folderOf(e.relative);
        std::string target = folder.empty() ? e.newName : folder + "\\" + e.newName;
        std::string why = claim(disk, target, e.bytes);
        return why.empty() ? why : "should be renamed to " + e.newName + ", new name " + why;
    }
    case Fate::Recycled:
        return disk.count(e.relative) != 0 ? "should be recycled, still there" : std::string();
    }
    // Reached only for a fate value outside the three the switch names.
    return "unknown fate";
}

} // namespace

// Expectations are checked in the order of tree.files, and claims remove entries. So when two
// expectations target the same path, only the first succeeds.
FateReport checkFates(const Tree& tree) {
    Disk disk;
    readFolder(tree.root, "", disk);
    FateReport report;
    for (const Expected& e : tree.files) {
        std::string why = checkOne(e, disk);
        if (why.empty()) {
            ++report.asExpected;
        } else {
            report.mismatches.push_back(e.relative + " (" + e.kind + "): " + why);
        }
    }
    // Anything still here was claimed by no expectation: it either appeared during the run or kept
    // a path no fate allows.
    for (const auto& [rel, bytes] : disk) {
        report.mismatches.push_back(rel + ": a file that should not be there");
    }
    return report;
}

namespace {

// The row the lower list must hold for a file, or nothing where the file has none of its own.
std::optional<std::string> expectedRow(const Tree& tree, const Expected& e) {
    // A Recycled row is the name-taken text followed by the file's full path. A Renamed row gives
    // the new name first and then the old full path.
    std::string path = tree.root + "\\" + e.relative;
    switch (e.fate) {
    case Fate::Untouched:
        return std::nullopt;
    case Fate::Recycled:
        return std::string(rr::rename::kNameTaken) + path;
    case Fate::Renamed:
        break;
    }
    // A volume set expects a single row: only the volume whose setVolumes is nonzero expects one,
    // and it carries the volume count and the new name.
    if (e.kind == "volume") {
        if (e.setVolumes == 0) {
            return std::nullopt; // told in its set's row
        }
        return std::string(rr::rename::kSetRenamedStart) + std::to_string(e.setVolumes) +
               std::string(rr::rename::kSetRenamedMiddle) + e.newName +
               std::string(rr::rename::kSetRenamedEnd) + std::string(rr::rename::kBeforePath) +
               path;
    }
    return std::string(rr::rename::kRenamedStart) + e.newName +
           std::string(rr::rename::kBeforePath) + path;
}

} // namespace

// Each expected row consumes one matching row from the multiset, so a real row can answer at most
// one file. A duplicate real row is left over and is reported if it is of a checked kind.
std::vector<std::string> checkReports(const Tree& tree, const std::vector<std::string>& rows) {
    std::multiset<std::string> left(rows.begin(), rows.end());
    std::vector<std::string> mismatches;
    for (const Expected& e : tree.files) {
        std::optional<std::string> expected = expectedRow(tree, e);
        if (!expected) {
            continue;
        }
        const std::string& row = *expected;
        auto it = left.find(row);
        if (it == left.end()) {
            mismatches.push_back("no row \"" + row + "\" in the lower list");
            continue;
        }
        left.erase(it);
    }
    // Rows on archives kept, and the summary, are not the soak's to check; a rename or a
    // deletion it did not expect is.
    for (const std::string& row : left) {
        // rfind at position 0 only tests whether the row begins with the prefix. Rows of other
        // kinds pass unreported whatever follows.
        if (row.rfind(rr::rename::kRenamedStart, 0) == 0 ||
            row.rfind(rr::rename::kSetRenamedStart, 0) == 0 ||
            row.rfind(rr::rename::kNameTaken, 0) == 0) {
            mismatches.push_back("a row that should not be in the lower list: " + row);
        }
    }
    return mismatches;
}

} // namespace soak
