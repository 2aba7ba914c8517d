#pragma once
// How the volumes of a set are named, so that one volume's name leads to all the others and
// a set can take a new name without losing its numbering.
//
// Two namings are in use. The newer one: name.part1.rar, name.part2.rar ..., the number
// written in at least the first volume's width (part01 ... part09, part10); the next volume
// is found by counting up, so part9 is followed by part10 and part99 by part100. The older
// one: name.rar, name.r00 ... name.r99, name.s00 .... Either way, renaming a set replaces
// the part before the numbering and keeps the numbering as it stands.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace rr::rename {

enum class VolumeNaming { kParts, kOldStyle };

// Most volumes a set may have in either naming: the older one ends at name.z99, and no
// download comes close to the limit set for the newer one.
constexpr unsigned kMaxOldStyleVolumes = 901;
constexpr unsigned kMaxPartVolumes = 99999;

struct VolumeName {
    VolumeNaming naming = VolumeNaming::kParts;
    // Up to and including the last "\".
    std::string directory;
    // The file name before the numbering: "x" of x.part1.rar and of x.rar.
    std::string stem;
    // The numbering's letters as the file name writes them, so the other volumes are named
    // alike: ".part" (new naming only) and ".rar".
    std::string partWord;
    std::string extension;
    unsigned number = 1;
    // Digits of the part number as written (new naming only).
    std::size_t width = 1;
};

// The volume name of a file ending in ".rar": x.partN.rar (N from 1) is volume N of the newer
// naming, any other x.rar the first volume of the older one. Nothing for any other name.
std::optional<VolumeName> parseVolumeName(std::string_view path);

// The file name of volume `number` of the set `name` belongs to, with `stem` before the
// numbering. Nothing past the naming's last number, or for 0.
std::optional<std::string> volumeFileName(const VolumeName& name, unsigned number,
                                          std::string_view stem);

// The path of volume `number` of the set, in its own folder under its own stem.
std::optional<std::string> volumePath(const VolumeName& name, unsigned number);

// Volume `number` of the newer naming written in `width` digits: another file that claims the
// same place when the width is not the set's.
std::string partPathInWidth(const VolumeName& name, unsigned number, std::size_t width);

// Digits of the decimal form of `number`.
std::size_t decimalWidth(unsigned number);

} // namespace rr::rename
