#include "myrar/program/listing_lines.h"

#include "myrar/listing_format/listing_format.h"
#include "myrar/text/text_codec.h"

#include <ctime>
#include <iterator>
#include <utility>

namespace myrar {

namespace {

namespace format = listing_format;

const std::string kLineEnd{format::kLineEnd};
constexpr char kCtrlZ = 0x1A;
constexpr unsigned kRatioCap = 999;
constexpr std::uint64_t kSmallestDictionary = 64 * 1024;

// DOS attribute bits in the order the column shows their letters: volume label, directory,
// read-only, hidden, system, archive, compressed.
constexpr std::uint32_t kDosBits[] = {0x08, 0x10, 0x01, 0x02, 0x04, 0x20, 0x800};
static_assert(std::size(kDosBits) == format::kDosAttributeLetters.size());

using format::rightAligned;

// Text from the archive as the listing shows it: a byte that could end a line or steer a
// console stands as kControlStandIn.
std::string shown(std::string text) {
    for (char& c : text) {
        if (format::isControlByte(c)) {
            c = format::kControlStandIn;
        }
    }
    return text;
}

std::string number(std::uint64_t v) {
    return std::to_string(v);
}

unsigned ratio(std::uint64_t packed, std::uint64_t unpacked) {
    if (unpacked == 0) {
        return 0;
    }
    long double r = static_cast<long double>(packed) * 100 / static_cast<long double>(unpacked);
    return r > kRatioCap ? kRatioCap : static_cast<unsigned>(r);
}

// Written digit by digit: formatting through snprintf took a sixth of a long listing's time.
void putTwoDigits(char* place, int v) {
    int kept = v % 100 < 0 ? 0 : v % 100;
    place[0] = static_cast<char>('0' + kept / 10);
    place[1] = static_cast<char>('0' + kept % 10);
}

// The time field's two-digit places in the order kTimeShape holds them.
std::string dateTime(int day, int month, int year, int hour, int minute) {
    std::string text(format::kTimeShape);
    std::size_t place = 0;
    for (int value : {day, month, year, hour, minute}) {
        place = text.find('9', place);
        putTwoDigits(&text[place], value);
        place += 2;
    }
    return text;
}

// Local time of a time in seconds since 1970 UTC, in 64 bits on every platform: the i686
// Windows runtime's time_t has 32 bits and would go wrong after 2038.
bool toLocalTime(std::int64_t seconds, std::tm& tm) {
#ifdef _WIN32
    __time64_t t = seconds;
    return _localtime64_s(&tm, &t) == 0;
#else
    static_assert(sizeof(std::time_t) >= sizeof(std::int64_t), "time_t must hold 64 bits");
    std::time_t t = seconds;
    return localtime_r(&t, &tm) != nullptr;
#endif
}

std::string dosAttributes(std::uint32_t attributes) {
    std::string s(1, format::kFieldGap);
    for (std::size_t i = 0; i < std::size(kDosBits); ++i) {
        s.push_back((attributes & kDosBits[i]) ? format::kDosAttributeLetters[i]
                                               : format::kDosAttributeUnset);
    }
    s.resize(format::kAttributesWidth, ' ');
    return s;
}

std::string unixAttributes(std::uint32_t mode, bool directory) {
    // kUnixTypeLetters: a file, a directory, a link.
    std::string s;
    std::uint32_t type = mode & 0xF000;
    s.push_back(format::kUnixTypeLetters[type == 0x4000 || directory ? 1 : type == 0xA000 ? 2 : 0]);
    const std::string_view& rwx = format::kUnixPermissionLetters;
    for (std::size_t i = 0; i < rwx.size(); ++i) {
        s.push_back((mode & (0400u >> i)) ? rwx[i] : format::kUnixPermissionUnset);
    }
    return s;
}

std::string hex8(std::uint32_t v) {
    static_assert(format::kCrcDigits == 8);
    constexpr char kHexDigits[] = "0123456789ABCDEF";
    std::string text(format::kCrcDigits, '0');
    for (std::size_t i = text.size(); i-- > 0; v >>= 4) {
        text[i] = kHexDigits[v & 0xF];
    }
    return text;
}

std::string archiveLine(const ArchiveInfo& info, const std::string& path) {
    format::ArchiveKind kind;
    kind.solid = info.solid;
    kind.volume = info.volume;
    kind.selfExtracting = info.sfx;
    return format::archiveLine(kind, path);
}

} // namespace

std::string archiveHead(const ArchiveInfo& info, const std::string& path) {
    return kLineEnd + archiveLine(info, path) + kLineEnd;
}

std::string entryBlockHead() {
    return kLineEnd + std::string(format::kPathTitle) + kLineEnd +
           std::string(format::kColumnTitle) + kLineEnd + std::string(format::kSeparator) +
           kLineEnd;
}

std::string nameLine(const Entry& e) {
    return (e.encryption.encrypted ? format::kEncryptedMarker : format::kPlainMarker) +
           displayName(e) + kLineEnd;
}

std::string displayName(const Entry& e) {
    std::string name = e.hasUnicodeName ? wideToCp936(e.unicodeName) : e.rawName;
    // "/" (0x2F) is never the second byte of a two-byte character, so this is safe on GBK.
    for (char& c : name) {
        if (c == '/') {
            c = '\\';
        }
    }
    return shown(std::move(name));
}

std::string formatDetails(const Entry& e) {
    bool directory = e.kind == EntryKind::Directory;
    const char gap = format::kFieldGap;
    std::string line(format::kDetailsIndent, ' ');
    line += gap;
    line += e.unpackedSizeKnown ? rightAligned(number(e.unpackedSize), format::kSizeWidth)
                                : rightAligned(format::kUnknownSize, format::kSizeWidth);
    line += gap + rightAligned(number(e.packedSize), format::kPackedWidth) + gap;
    if (e.splitBefore || e.splitAfter) {
        line += gap;
        line += e.splitBefore && e.splitAfter ? format::kContinuedBoth
                : e.splitBefore               ? format::kContinuedFrom
                                              : format::kContinuedOnto;
    } else {
        line += rightAligned(number(ratio(e.packedSize, e.unpackedSize)), format::kRatioWidth) +
                format::kPercent;
    }
    line += gap + formatTime(e) + gap;
    line += e.hostOs == HostOs::Unix || e.hostOs == HostOs::BeOs
                ? unixAttributes(e.attributes, directory)
                : dosAttributes(e.attributes);
    line += gap;
    line += e.hasBlake2 && !e.hasCrc ? std::string(format::kBlake2Name) : hex8(e.crc32);
    line += format::kMethodPrefix;
    line += static_cast<char>('0' + (e.method > 9 ? 9 : e.method));
    line += directory ? format::kFolderDictionary : dictionaryLetter(e.dictionarySize);
    line += gap + number(e.unpackVersion / 10 % 10) + format::kVersionPoint +
            number(e.unpackVersion % 10);
    return line;
}

std::string formatTime(const Entry& e) {
    if (e.hasDosTime) {
        std::uint32_t t = e.dosTime;
        return dateTime((t >> 16) & 0x1F, (t >> 21) & 0x0F, static_cast<int>((t >> 25) + 1980),
                        (t >> 11) & 0x1F, (t >> 5) & 0x3F);
    }
    if (e.hasUnixTime) {
        std::tm tm{};
        if (!toLocalTime(e.unixTime, tm)) {
            return dateTime(1, 1, 1970, 0, 0);
        }
        return dateTime(tm.tm_mday, tm.tm_mon + 1, tm.tm_year + 1900, tm.tm_hour, tm.tm_min);
    }
    return dateTime(0, 0, 0, 0, 0);
}

char dictionaryLetter(std::uint64_t dictionarySize) {
    // 64 KiB is "a", each doubling one letter on; sizes between round up.
    char letter = 'a';
    std::uint64_t size = kSmallestDictionary;
    while (size < dictionarySize && letter < 'z') {
        size <<= 1;
        ++letter;
    }
    return letter;
}

// The comment's lines, each ending CR LF; cut at the first Ctrl-Z.
std::string commentLines(std::string text) {
    std::size_t z = text.find(kCtrlZ);
    if (z != std::string::npos) {
        text.resize(z);
    }
    std::string out;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t nl = text.find('\n', start);
        std::size_t end = nl == std::string::npos ? text.size() : nl;
        std::size_t lineEnd = end > start && text[end - 1] == '\r' ? end - 1 : end;
        out += shown(text.substr(start, lineEnd - start)) + kLineEnd;
        if (nl == std::string::npos) {
            break;
        }
        start = nl + 1;
    }
    return out;
}

// A file comment ends with an empty line; one without text (or cut to nothing at its Ctrl-Z)
// still ends its own line first, or the reader could not tell where it ends.
std::string fileCommentLines(const std::string& text) {
    std::string lines = commentLines(text);
    if (lines.empty()) {
        lines = kLineEnd;
    }
    return std::string(format::kFileCommentPrefix) + lines + kLineEnd;
}

std::string streamLine(const Entry& e) {
    return std::string(format::kStreamPrefix) + shown(utf8ToCp936(e.streamName)) + kLineEnd;
}

std::string totalsLine(std::uint64_t count, std::uint64_t totalSize, std::uint64_t totalPacked,
                       std::optional<std::uint64_t> volumeNumber) {
    const char gap = format::kFieldGap;
    std::string totals = rightAligned(number(count), format::kCountWidth);
    totals += gap + rightAligned(number(totalSize), format::kTotalSizeWidth);
    totals += gap + rightAligned(number(totalPacked), format::kTotalPackedWidth);
    totals += gap + rightAligned(number(ratio(totalPacked, totalSize)), format::kRatioWidth) +
              format::kPercent;
    if (volumeNumber) {
        totals += std::string(format::kVolumeGap, ' ') + std::string(format::kTotalsVolumeWord) +
                  number(*volumeNumber);
    }
    return totals + kLineEnd;
}

} // namespace myrar
