#pragma once
// The verbose listing's layout, the one contract between myrar, which writes it, and the tool,
// which reads it back. Every fixed line, word, width and order of the listing is here and
// nowhere else, so the writer and the reader cannot drift apart. Text is code page 936.
//
//   <banner and archive comment>
//                                          (empty line)
//   <archive line>                         archiveWords(kind) + " " + path
//                                          (empty line)
//   路径名称/注释
//   <column title>
//   <separator>
//   <name line>                            marker + name
//   <details line>
//   [<file comment> | <stream line>]...    "注释: " + text lines + empty line | " " + name
//   ...
//   <separator>
//   <totals line>
//   [<volume end line>]                    with -ve, for a volume with an end record
//
// An archive without entries ends with its archive line and kNoEntriesLine instead.
//
// Listed for the tool (with -vb), an entry has no extra lines: its name line and details line
// stand alone.
//
// Several archives listed in one run follow one another, each listing exactly as it would be
// alone; with an end key (-vk) each is closed by its end line (see the last section below).

#include <cstddef>
#include <string>
#include <string_view>

namespace myrar::listing_format {

constexpr std::string_view kLineEnd = "\r\n";

// The most a listing holds: past it myrar stops with kExitTooLarge, and the tool reads no more.
// A listing takes about 100 bytes an entry, so this passes some 600,000 entries.
constexpr std::size_t kMaxListingBytes = std::size_t{64} << 20;

// Text from the archive (names, stream names, comments) never holds a byte below kFirstShown:
// myrar shows each as kControlStandIn, so no name can end a line or hide in one, and a name
// line holding one is not myrar's. Such a byte is never part of a two-byte character.
constexpr unsigned char kFirstShown = 0x20;
constexpr char kControlStandIn = '?';

inline bool isControlByte(char c) {
    return static_cast<unsigned char>(c) < kFirstShown;
}

// ---- Fixed lines ----

constexpr std::string_view kSeparator =
    "-------------------------------------------------------------------------------";
static_assert(kSeparator.size() == 79);
constexpr std::string_view kPathTitle = "路径名称/注释";
constexpr std::string_view kColumnTitle =
    "                  大小     压缩  比率  日期   时间     属性      CRC   方法版本";
constexpr std::string_view kNoEntriesLine = "  0 文件";

// ---- The archive line: words, a space, the path as given ----

// The words stand in this order: kSolidWord, kSelfExtractingWord, then one of the four kind
// words.
constexpr std::string_view kSolidWord = "固实 ";
constexpr std::string_view kSelfExtractingWord = "SFX ";
constexpr std::string_view kArchiveWord = "压缩包";
constexpr std::string_view kVolumeWord = "卷";
constexpr std::string_view kSolidArchiveWord = "archive";
constexpr std::string_view kSolidVolumeWord = "volume";
constexpr char kArchivePathGap = ' ';

struct ArchiveKind {
    bool solid = false;
    bool volume = false;
    bool selfExtracting = false;
};

inline std::string archiveWords(const ArchiveKind& kind) {
    std::string words;
    if (kind.solid) {
        words += kSolidWord;
    }
    if (kind.selfExtracting) {
        words += kSelfExtractingWord;
    }
    if (kind.solid) {
        words += kind.volume ? kSolidVolumeWord : kSolidArchiveWord;
    } else {
        words += kind.volume ? kVolumeWord : kArchiveWord;
    }
    return words;
}

inline std::string archiveLine(const ArchiveKind& kind, std::string_view path) {
    return archiveWords(kind) + kArchivePathGap + std::string(path);
}

// ---- Entries ----

// The name line: a marker, then the full name with nothing after it.
constexpr char kEncryptedMarker = '*';
constexpr char kPlainMarker = ' ';

// Fields are set off by one space; a number right-aligned in a width takes more columns when
// it has more digits.
constexpr char kFieldGap = ' ';

inline std::string rightAligned(std::string_view text, std::size_t width) {
    std::string field;
    if (text.size() < width) {
        field.assign(width - text.size(), ' ');
    }
    field += text;
    return field;
}

// The details line, field by field; each width is without the gap before it.
constexpr std::size_t kDetailsIndent = 13;
constexpr std::size_t kSizeWidth = 8;
constexpr std::string_view kUnknownSize = "?";
constexpr std::size_t kPackedWidth = 8;
// After the packed size and a gap: the ratio right-aligned in kRatioWidth and kPercent, or for
// an entry split over volumes a gap and one of the three marks (both forms take four columns).
constexpr std::size_t kRatioWidth = 3;
constexpr char kPercent = '%';
constexpr std::string_view kContinuedFrom = "<--";
constexpr std::string_view kContinuedOnto = "-->";
constexpr std::string_view kContinuedBoth = "<->";
// Then a gap, the time as DD-MM-YY HH:MM ("9" stands for a digit), a gap.
constexpr std::string_view kTimeShape = "99-99-99 99:99";
// Then the attributes in kAttributesWidth columns, in one of two forms:
//  - DOS: a gap, kDosAttributeLetters each shown or ".", two spaces;
//  - Unix: a type letter from kUnixTypeLetters, then kUnixPermissionLetters each shown or "-".
constexpr std::size_t kAttributesWidth = 10;
constexpr std::string_view kDosAttributeLetters = "VDRHSAC";
constexpr char kDosAttributeUnset = '.';
constexpr std::string_view kUnixTypeLetters = "-dl";
constexpr std::string_view kUnixPermissionLetters = "rwxrwxrwx";
constexpr char kUnixPermissionUnset = '-';
static_assert(1 + kDosAttributeLetters.size() + 2 == kAttributesWidth);
static_assert(1 + kUnixPermissionLetters.size() == kAttributesWidth);
// Then a gap and the checksum: the CRC32 as upper-case hexadecimal digits, or the hash's name
// for an entry that carries a BLAKE2sp hash instead.
constexpr std::size_t kCrcDigits = 8;
constexpr std::string_view kBlake2Name = "BLAKE2sp";
// Then the method: kMethodPrefix, a digit and a dictionary letter (kFolderDictionary for a
// folder); then a gap and the version needed, digit kVersionPoint digit.
constexpr std::string_view kMethodPrefix = " m";
constexpr char kFolderDictionary = ' ';
constexpr char kVersionPoint = '.';

// What may follow a details line before the next name line, as often as the entry has them.
// A file comment: kFileCommentPrefix and its first line, its further lines, then an empty line
// (also after a comment that has no text).
constexpr std::string_view kFileCommentPrefix = "注释: ";
// A stream stored with the entry: kStreamPrefix and the stream's name.
constexpr std::string_view kStreamPrefix = " ";

// ---- The totals line ----

// Entries listed (those continued from an earlier volume are not counted), total size, total
// packed size, ratio and kPercent; each after a gap but the first.
constexpr std::size_t kCountWidth = 5;
constexpr std::size_t kTotalSizeWidth = 16;
constexpr std::size_t kTotalPackedWidth = 8;
// For a volume: kVolumeGap spaces, kTotalsVolumeWord and the volume's number, counted from 1.
constexpr std::size_t kVolumeGap = 7;
constexpr std::string_view kTotalsVolumeWord = "卷 ";

// ---- The volume end line (only with -ve) ----

// After a volume's totals line, what its end record says: whether another volume follows. A
// volume without an end record gets no line, as nothing then tells a last volume from one that
// merely ends at a file's end.
constexpr std::string_view kMoreVolumesLine = "后续分卷：有";
constexpr std::string_view kLastVolumeLine = "后续分卷：无";

// ---- The end line of each archive of a run (only with -vk) ----
//
// After each archive's listing: kLineEnd, then kArchiveEndWord, the run's end key, kFieldGap,
// the archive's exit code in decimal, and kLineEnd. The key is the caller's secret, given on
// the command line for this run alone: no name or comment an archive holds can carry it, so
// the end lines alone split the run's output, and no text from one archive can move an entry
// into another's listing. The line end before the word closes a listing whose last line has
// none (a file that is no archive); after one that has its own, it stands as an empty line, so
// an archive's listing is exactly the bytes up to the line end that opens its end line.
//
// An archive the run did not finish has no end line, nor has any archive after it: the run
// reached its cap on output (kMaxListingBytes for the whole run, end lines included), or
// ended early. So every end line closes a whole listing.
constexpr std::string_view kArchiveEndWord = "列出结束 ";
// An end key is kMinEndKeyLength to kMaxEndKeyLength ASCII letters and digits.
constexpr std::size_t kMinEndKeyLength = 16;
constexpr std::size_t kMaxEndKeyLength = 64;

inline bool isEndKey(std::string_view key) {
    if (key.size() < kMinEndKeyLength || key.size() > kMaxEndKeyLength) {
        return false;
    }
    for (char c : key) {
        const bool letterOrDigit =
            (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        if (!letterOrDigit) {
            return false;
        }
    }
    return true;
}

// What stands between an archive's listing and its exit code.
inline std::string endLineOpening(std::string_view key) {
    return std::string(kLineEnd) + std::string(kArchiveEndWord) + std::string(key) + kFieldGap;
}

} // namespace myrar::listing_format
