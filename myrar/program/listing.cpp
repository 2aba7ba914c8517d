#include "myrar/program/listing.h"

#include "myrar/extract/entry_unpack.h"
#include "myrar/format/archive_reader.h"
#include "myrar/listing_format/exit_codes.h"
#include "myrar/listing_format/listing_format.h"
#include "myrar/program/message_cap.h"
#include "myrar/program/spill_buffer.h"
#include "myrar/program/volume_number_from_name.h"
#include "myrar/text/text_codec.h"

#include <ctime>
#include <iterator>
#include <utility>
#include <vector>

namespace myrar {

namespace {

namespace format = listing_format;

const std::string kLineEnd{format::kLineEnd};
// A comment whose data or CRC is wrong is not shown; the error output says why.
const char kDamagedComment[] = ": 注释已损坏";
constexpr char kCtrlZ = 0x1A;
constexpr char kEscape = 0x1B;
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

// A comment holding an escape sequence ESC [ digits/semicolons " could redefine keys on
// an ANSI console; such a comment is left out whole.
bool holdsEscapeSequence(const std::string& text) {
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != kEscape || text[i + 1] != '[') {
            continue;
        }
        std::size_t j = i + 2;
        while (j < text.size() && ((text[j] >= '0' && text[j] <= '9') || text[j] == ';')) {
            ++j;
        }
        if (j < text.size() && text[j] == '"') {
            return true;
        }
    }
    return false;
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

std::string commentForDisplay(const Entry& comment, ArchiveReader& reader, ByteSource& source,
                              const std::optional<std::string>& password, bool& ok,
                              bool* damaged = nullptr) {
    const ArchiveInfo& info = reader.info();
    std::string text;
    Status r = readComment(comment, source, password, reader.keyBudget(), text);
    ok = r == Status::Ok;
    // A comment this archiver cannot unpack is left out quietly; any other failure is damage.
    if (damaged) {
        *damaged = r != Status::Ok && r != Status::Unsupported;
    }
    if (!ok) {
        return {};
    }
    if (info.format == Format::Rar5) {
        text = utf8ToCp936(text);
    }
    if (holdsEscapeSequence(text)) {
        ok = false;
        return {};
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

// A file comment ends with an empty line; one without text (or cut to nothing at its Ctrl-Z)
// still ends its own line first, or the reader could not tell where it ends.
std::string fileCommentLines(const std::string& text) {
    std::string lines = commentLines(text);
    if (lines.empty()) {
        lines = kLineEnd;
    }
    return std::string(format::kFileCommentPrefix) + lines + kLineEnd;
}

} // namespace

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

namespace {

int tooLarge(const std::string& path, CommandOutput& output) {
    output.err += path + ": 文件列表过大，已停止列出" + kLineEnd;
    return kExitTooLarge;
}

// The empty line and the archive line.
std::string archiveHead(const ArchiveInfo& info, const std::string& path) {
    return kLineEnd + archiveLine(info, path) + kLineEnd;
}

// From the empty line after the archive line to the separator above the first entry.
std::string entryBlockHead() {
    return kLineEnd + std::string(format::kPathTitle) + kLineEnd +
           std::string(format::kColumnTitle) + kLineEnd + std::string(format::kSeparator) +
           kLineEnd;
}

std::string nameLine(const Entry& e) {
    return (e.encryption.encrypted ? format::kEncryptedMarker : format::kPlainMarker) +
           displayName(e) + kLineEnd;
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

} // namespace

int listArchive(const std::string& path, const std::optional<std::string>& password,
                CommandOutput& output, const ListingOptions& options) {
    FileSource source;
    if (!source.open(path)) {
        output.out += bannerLines();
        output.err += "无法打开 " + path + kLineEnd;
        return kExitCannotOpen;
    }
    return listSource(source, path, password, output, options);
}

int listSource(ByteSource& source, const std::string& path,
               const std::optional<std::string>& password, CommandOutput& output,
               const ListingOptions& options) {
    SpillBuffer out(output, options.maxBytes);
    out.add(bannerLines());
    ArchiveReader reader;
    Status s = reader.open(source, password);
    if (s != Status::Ok) {
        return tellFailure(s, path, output);
    }

    // The archive comment stands above the archive line, so it waits for the first entry.
    std::string comment;
    bool commentTried = false;
    bool entriesBegun = false;
    std::uint64_t count = 0;
    std::uint64_t totalSize = 0;
    std::uint64_t totalPacked = 0;
    MessageCap errors;
    Entry e;
    while (!out.full() && (s = reader.next(e)) == Status::Ok) {
        if (e.kind == EntryKind::File || e.kind == EntryKind::Directory) {
            if (!entriesBegun) {
                out.add(comment + archiveHead(reader.info(), path) + entryBlockHead());
                comment.clear();
                entriesBegun = true;
            }
            out.add(nameLine(e) + formatDetails(e) + kLineEnd);
            totalPacked += e.packedSize;
            if (!e.splitBefore) {
                ++count;
                totalSize += e.unpackedSize;
            }
        } else if (e.kind == EntryKind::ArchiveComment && !commentTried && !entriesBegun) {
            // Only the first: each further one would be unpacked for nothing.
            commentTried = true;
            bool ok = false, damaged = false;
            std::string text = commentForDisplay(e, reader, source, password, ok, &damaged);
            if (ok) {
                comment = std::string(kLineEnd) + commentLines(text);
            }
            if (damaged) {
                errors.add(output.err, path + kDamagedComment);
            }
        } else if (e.kind == EntryKind::FileComment && entriesBegun && options.extraLines) {
            bool ok = false, damaged = false;
            std::string text = commentForDisplay(e, reader, source, password, ok, &damaged);
            if (ok) {
                out.add(fileCommentLines(text));
            }
            if (damaged) {
                errors.add(output.err, path + kDamagedComment);
            }
        } else if (e.kind == EntryKind::Stream && entriesBegun && options.extraLines) {
            out.add(std::string(format::kStreamPrefix) + shown(utf8ToCp936(e.streamName)) +
                    kLineEnd);
        }
    }
    if (out.full()) {
        return tooLarge(path, output);
    }
    if (s == Status::BadPassword || s == Status::NeedPassword) {
        return tellFailure(s, path, output);
    }

    const ArchiveInfo& info = reader.info();
    if (!entriesBegun) {
        out.add(comment + archiveHead(info, path) + std::string(format::kNoEntriesLine) + kLineEnd);
    } else {
        std::optional<std::uint64_t> volume;
        if (info.volume) {
            std::uint64_t n = reader.volumeNumber();
            if (n == 0) {
                n = volumeNumberFromName(path);
            }
            volume = n == 0 ? 1 : n;
        }
        out.add(std::string(format::kSeparator) + kLineEnd +
                totalsLine(count, totalSize, totalPacked, volume));
        if (options.volumeEnd && info.volume && s == Status::End && info.moreVolumes) {
            out.add(std::string(*info.moreVolumes ? format::kMoreVolumesLine
                                                  : format::kLastVolumeLine) +
                    kLineEnd);
        }
    }
    if (out.full()) {
        return tooLarge(path, output);
    }
    if (s != Status::End) {
        return tellFailure(s, path, output);
    }
    return kExitOk;
}

} // namespace myrar
