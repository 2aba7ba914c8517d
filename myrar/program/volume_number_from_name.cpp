/*
 * Gives a volume's number from its file name. An .rNN extension means NN + 2, and digits ending
 * the stem right after ".part" (in any case) are the number itself. Any other name gives 0.
 */
#include "myrar/program/volume_number_from_name.h"

#include <cstddef>

namespace myrar {

std::uint64_t volumeNumberFromName(const std::string& path) {
    std::size_t dot = path.rfind('.');
    if (dot == std::string::npos) {
        return 0;
    }
    std::string ext = path.substr(dot + 1);
    if (ext.size() == 3 && (ext[0] == 'r' || ext[0] == 'R') && ext[1] >= '0' && ext[1] <= '9' &&
        ext[2] >= '0' && ext[2] <= '9') {
        // For example, name.r41 gives 41 + 2 = 43.
        return static_cast<std::uint64_t>((ext[1] - '0') * 10 + (ext[2] - '0')) + 2;
    }
    std::string stem = path.substr(0, dot);
    std::size_t digitsEnd = stem.size();
    std::size_t digitsStart = digitsEnd;
    while (digitsStart > 0 && stem[digitsStart - 1] >= '0' && stem[digitsStart - 1] <= '9') {
        --digitsStart;
    }
    // With fewer than five bytes before the digits, ".part" cannot fit.
    if (digitsStart == digitsEnd || digitsStart < 5) {
        return 0;
    }
    std::string part = stem.substr(digitsStart - 5, 5);
    for (char& c : part) {
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    }
    if (part != ".part") {
        return 0;
    }
    // In x.part0000000123.rar, the first nine digits are "000000012", so this gives 12.
    return std::stoull(stem.substr(digitsStart, digitsEnd - digitsStart).substr(0, 9));
}

} // namespace myrar
