/*
 * Recognizes each kind of line of a verbose listing by its exact layout, field by field, and
 * refuses any line that departs from it. The details and totals readers walk one LineCursor across
 * their fields in order, so each read starts where the last ended; the small predicates each judge
 * the bytes of one field. The archive line is matched by writing out every combination of archive
 * kind with the given path and comparing whole lines. The volume end line is matched against its
 * two fixed forms.
 */
#include "archiver/listing_lines.h"

#include "archiver/line_cursor.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>

namespace rr::archiver {

namespace {

namespace format = myrar::listing_format;

// Only capitals count, so a checksum written in lowercase hex is refused.
bool isUpperHexDigit(char c) {
    return isDecimalDigit(c) || (c >= 'A' && c <= 'F');
}

// True when `s` has digits where `shape` has "9" and the same byte elsewhere.
bool matchesShape(std::string_view s, std::string_view shape) {
    if (s.size() != shape.size()) {
        return false;
    }
    for (std::size_t i = 0; i < s.size(); ++i) {
        // A "9" in the shape takes any decimal digit and every other byte must be itself, so with
        // shape "99-99" the text "12-34" matches and "12:34" does not; a length mismatch fails
        // before any byte is looked at.
        bool ok = shape[i] == '9' ? isDecimalDigit(s[i]) : s[i] == shape[i];
        if (!ok) {
            return false;
        }
    }
    return true;
}

bool isDosAttributes(std::string_view field) {
    const std::string_view letters = format::kDosAttributeLetters;
    // The field opens with the gap byte, then has one position per attribute letter, each holding
    // that letter or the unset mark.
    if (field.size() != format::kAttributesWidth || field[0] != format::kFieldGap) {
        return false;
    }
    for (std::size_t i = 0; i < letters.size(); ++i) {
        char c = field[1 + i];
        if (c != letters[i] && c != format::kDosAttributeUnset) {
            return false;
        }
    }
    // Whatever follows the letters, up to the field's width, must be spaces only.
    return field.substr(1 + letters.size()).find_first_not_of(' ') == std::string_view::npos;
}

bool isUnixAttributes(std::string_view field) {
    const std::string_view letters = format::kUnixPermissionLetters;
    // Unlike the DOS form, the first byte is the entry type, one of the type letters, and nothing
    // after the permission positions is checked.
    if (field.size() != format::kAttributesWidth ||
        format::kUnixTypeLetters.find(field[0]) == std::string_view::npos) {
        return false;
    }
    for (std::size_t i = 0; i < letters.size(); ++i) {
        char c = field[1 + i];
        if (c != letters[i] && c != format::kUnixPermissionUnset) {
            return false;
        }
    }
    return true;
}

bool isChecksum(std::string_view field) {
    // Either the BLAKE2 name as written, or exactly kCrcDigits uppercase hex digits.
    if (field == format::kBlake2Name) {
        return true;
    }
    if (field.size() != format::kCrcDigits) {
        return false;
    }
    for (char c : field) {
        if (!isUpperHexDigit(c)) {
            return false;
        }
    }
    return true;
}

bool isDictionaryLetter(char c) {
    return (c >= 'a' && c <= 'z') || c == format::kFolderDictionary;
}

std::string gapAnd(std::string_view mark) {
    return format::kFieldGap + std::string(mark);
}

Continuation readContinuation(LineCursor& c) {
    // Built once; each mark is matched together with the gap byte before it.
    static const std::string from = gapAnd(format::kContinuedFrom);
    static const std::string onto = gapAnd(format::kContinuedOnto);
    static const std::string both = gapAnd(format::kContinuedBoth);
    if (c.accept(from)) {
        return Continuation::kFromPrevious;
    }
    if (c.accept(onto)) {
        return Continuation::kOntoNext;
    }
    if (c.accept(both)) {
        return Continuation::kBoth;
    }
    // With none of the three marks, the column is read as a ratio, which is consumed and dropped.
    c.ratio();
    return Continuation::kNone;
}

// Every combination of the archive line's words.
std::array<format::ArchiveKind, 8> allArchiveKinds() {
    // Bit 0 of the index sets solid, bit 1 volume and bit 2 self-extracting, so index 5 is a
    // solid, self-extracting archive that is no volume, and the eight indexes give each
    // combination once.
    std::array<format::ArchiveKind, 8> kinds{};
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        kinds[i].solid = (i & 1) != 0;
        kinds[i].volume = (i & 2) != 0;
        kinds[i].selfExtracting = (i & 4) != 0;
    }
    return kinds;
}

} // namespace

std::optional<DetailsLine> readDetails(std::string_view line) {
    static const std::string indent(format::kDetailsIndent, ' ');
    LineCursor c(line);
    DetailsLine d;
    c.expect(indent);
    c.expect(format::kFieldGap);
    std::string_view size = c.rightAligned(format::kSizeWidth);
    // The unknown-size mark leaves size empty; any other text must be a decimal number or the line
    // is refused.
    if (size != format::kUnknownSize) {
        d.size = decimalNumber(size);
        if (!d.size) {
            return std::nullopt;
        }
    }
    c.expect(format::kFieldGap);
    // A packed size that does not read as a number becomes 0 rather than refusing the line here.
    d.packedSize = c.rightAlignedNumber(format::kPackedWidth).value_or(0);
    c.expect(format::kFieldGap);
    d.continuation = readContinuation(c);
    c.expect(format::kFieldGap);
    bool timeOk = matchesShape(c.take(format::kTimeShape.size()), format::kTimeShape);
    c.expect(format::kFieldGap);
    std::string_view attributes = c.take(format::kAttributesWidth);
    bool attributesOk = isDosAttributes(attributes) || isUnixAttributes(attributes);
    c.expect(format::kFieldGap);
    // The checksum is taken here and judged with the other fields below.
    d.checksum = c.rightAligned(0);
    c.expect(format::kMethodPrefix);
    std::string_view method = c.take(2);
    c.expect(format::kFieldGap);
    std::string_view version = c.take(3);
    // All field checks are judged at once: the line must be used up exactly, the time must fit its
    // shape, the attributes must be of either form, the method must be a digit then a dictionary
    // letter, and the version digit, point, digit.
    if (!c.atEnd() || !timeOk || !attributesOk || !isChecksum(d.checksum) ||
        !isDecimalDigit(method[0]) || !isDictionaryLetter(method[1]) ||
        !isDecimalDigit(version[0]) || version[1] != format::kVersionPoint ||
        !isDecimalDigit(version[2])) {
        return std::nullopt;
    }
    return d;
}

bool isNameLine(std::string_view line) {
    // A name line opens with the encrypted or plain marker and holds no control byte anywhere.
    return !line.empty() &&
           (line[0] == format::kEncryptedMarker || line[0] == format::kPlainMarker) &&
           std::none_of(line.begin(), line.end(), format::isControlByte);
}

bool startsFileComment(std::string_view line) {
    return LineCursor(line).accept(format::kFileCommentPrefix);
}

bool startsStreamLine(std::string_view line) {
    return LineCursor(line).accept(format::kStreamPrefix);
}

std::optional<TotalsLine> readTotals(std::string_view line) {
    LineCursor c(line);
    TotalsLine totals;
    // Only the count is kept; the total size, packed size and ratio columns are consumed so the
    // cursor reaches what follows them.
    totals.count = c.rightAlignedNumber(format::kCountWidth).value_or(0);
    c.expect(format::kFieldGap);
    c.rightAlignedNumber(format::kTotalSizeWidth);
    c.expect(format::kFieldGap);
    c.rightAlignedNumber(format::kTotalPackedWidth);
    c.expect(format::kFieldGap);
    c.ratio();
    // Text after the ratio can only be the volume part: the gap, the volume word and a number that
    // must parse.
    if (!c.atEnd()) {
        c.expect(std::string(format::kVolumeGap, ' '));
        c.expect(format::kTotalsVolumeWord);
        totals.volumeNumber = decimalNumber(c.rightAligned(0));
        if (!totals.volumeNumber) {
            return std::nullopt;
        }
    }
    // Anything left after that refuses the line.
    if (!c.atEnd()) {
        return std::nullopt;
    }
    return totals;
}

std::optional<format::ArchiveKind> readArchiveLine(std::string_view line,
                                                   std::string_view archivePath) {
    // The line must equal, byte for byte, the archive line written for one of the eight kinds with
    // this path; the first kind that matches is returned.
    for (const format::ArchiveKind& kind : allArchiveKinds()) {
        if (line == format::archiveLine(kind, archivePath)) {
            return kind;
        }
    }
    return std::nullopt;
}

std::optional<bool> readVolumeEnd(std::string_view line) {
    // Any other line gives no answer, so a caller can tell a missing volume end line from one
    // saying this volume was the last.
    if (line == format::kMoreVolumesLine) {
        return true;
    }
    if (line == format::kLastVolumeLine) {
        return false;
    }
    return std::nullopt;
}

} // namespace rr::archiver
