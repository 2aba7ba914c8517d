#include "rename/volume_name.h"

#include "rename/new_name.h"
#include "text/cp936_text.h"

namespace rr::rename {

namespace {

using cp936::Case;

constexpr std::string_view kPartWord = ".part";
// The older naming's second volume is .r00; each letter after "r" holds a hundred more.
constexpr unsigned kOldStyleFirstNumbered = 2;
constexpr unsigned kOldStylePerLetter = 100;
constexpr std::size_t kOldStyleDigits = 2;
// A longer number is no volume number of any real set.
constexpr std::size_t kMaxPartDigits = 9;

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

std::string padded(unsigned number, std::size_t width) {
    std::string digits = cp936::decimal(number);
    if (digits.size() < width) {
        digits.insert(0, width - digits.size(), '0');
    }
    return digits;
}

// x.partN within `base` (the file name less ".rar"), when it is one.
bool parsePartNumber(std::string_view base, VolumeName& name) {
    std::size_t digitsStart = base.size();
    while (digitsStart > 0 && isDigit(base[digitsStart - 1])) {
        --digitsStart;
    }
    std::size_t width = base.size() - digitsStart;
    if (width == 0 || width > kMaxPartDigits) {
        return false;
    }
    std::string_view beforeDigits = base.substr(0, digitsStart);
    // ASCII digits are never the second byte of a two-byte character, so the digits stand
    // on a character boundary; endsWith checks the same for ".part".
    if (!cp936::endsWith(beforeDigits, kPartWord, Case::IgnoreAscii)) {
        return false;
    }
    unsigned long number = std::stoul(std::string(base.substr(digitsStart)));
    if (number == 0 || number > kMaxPartVolumes) {
        return false;
    }
    name.naming = VolumeNaming::kParts;
    name.stem = std::string(beforeDigits.substr(0, beforeDigits.size() - kPartWord.size()));
    name.partWord = std::string(beforeDigits.substr(name.stem.size()));
    name.number = static_cast<unsigned>(number);
    name.width = width;
    return true;
}

} // namespace

std::size_t decimalWidth(unsigned number) {
    return cp936::decimal(number).size();
}

std::optional<VolumeName> parseVolumeName(std::string_view path) {
    if (!cp936::endsWith(path, kArchiveExtension, Case::IgnoreAscii)) {
        return std::nullopt;
    }
    VolumeName name;
    name.directory = directoryOf(path);
    std::string_view fileName = path.substr(name.directory.size());
    std::string_view base = fileName.substr(0, fileName.size() - kArchiveExtension.size());
    name.extension = std::string(fileName.substr(base.size()));
    if (parsePartNumber(base, name)) {
        return name;
    }
    name.naming = VolumeNaming::kOldStyle;
    name.stem = std::string(base);
    name.number = 1;
    return name;
}

std::optional<std::string> volumeFileName(const VolumeName& name, unsigned number,
                                          std::string_view stem) {
    if (number == 0) {
        return std::nullopt;
    }
    if (name.naming == VolumeNaming::kParts) {
        if (number > kMaxPartVolumes) {
            return std::nullopt;
        }
        return std::string(stem) + name.partWord + padded(number, name.width) + name.extension;
    }
    if (number > kMaxOldStyleVolumes) {
        return std::nullopt;
    }
    if (number == 1) {
        return std::string(stem) + name.extension;
    }
    // The extension's "r" sets the letter case of the numbered ones: x.RAR, x.R00.
    unsigned index = number - kOldStyleFirstNumbered;
    char letter = static_cast<char>(name.extension[1] + index / kOldStylePerLetter);
    return std::string(stem) + "." + letter + padded(index % kOldStylePerLetter, kOldStyleDigits);
}

std::optional<std::string> volumePath(const VolumeName& name, unsigned number) {
    std::optional<std::string> fileName = volumeFileName(name, number, name.stem);
    if (!fileName) {
        return std::nullopt;
    }
    return name.directory + *fileName;
}

std::string partPathInWidth(const VolumeName& name, unsigned number, std::size_t width) {
    return name.directory + name.stem + name.partWord + padded(number, width) + name.extension;
}

} // namespace rr::rename
