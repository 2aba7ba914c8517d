#include "archiver/listing_reader.h"

#include "myrar/listing_format/listing_format.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rr::archiver {

namespace {

namespace format = myrar::listing_format;

// The lines of a stretch of text, split at CR LF, held as one offset each: the reader keeps
// bookkeeping for every line, so each costs as little as it can. The last line may lack its
// line end. The text is at most kMaxListingBytes, so offsets fit 32 bits.
class Lines {
public:
    explicit Lines(std::string_view text) : text_(text) {
        starts_.reserve(countLines(text) + 1);
        std::size_t start = 0;
        while (start < text.size()) {
            starts_.push_back(static_cast<std::uint32_t>(start));
            const std::size_t end = text.find(format::kLineEnd, start);
            start = end == std::string_view::npos ? text.size() : end;
            start += format::kLineEnd.size();
        }
        // Where a line after the last would start: each line ends a line end before the next.
        starts_.push_back(static_cast<std::uint32_t>(start));
    }

    // The number of lines the constructor would make, counted without holding any.
    static std::size_t countLines(std::string_view text) {
        std::size_t count = 0;
        for (std::size_t start = 0; start < text.size(); ++count) {
            const std::size_t end = text.find(format::kLineEnd, start);
            start = end == std::string_view::npos ? text.size() : end + format::kLineEnd.size();
        }
        return count;
    }

    std::size_t size() const { return starts_.size() - 1; }
    std::string_view operator[](std::size_t i) const {
        const std::size_t end =
            std::min<std::size_t>(starts_[i + 1] - format::kLineEnd.size(), text_.size());
        return text_.substr(starts_[i], end - starts_[i]);
    }

private:
    std::string_view text_;
    std::vector<std::uint32_t> starts_;
};

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isUpperHexDigit(char c) {
    return isDigit(c) || (c >= 'A' && c <= 'F');
}

bool startsWith(std::string_view s, std::string_view prefix) {
    return s.substr(0, prefix.size()) == prefix;
}

std::optional<std::uint64_t> toNumber(std::string_view digits) {
    if (digits.empty()) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    for (char c : digits) {
        if (!isDigit(c)) {
            return std::nullopt;
        }
        const auto digit = static_cast<std::uint64_t>(c - '0');
        if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) {
            return std::nullopt;
        }
        value = value * 10 + digit;
    }
    return value;
}

// Reads one line field by field, exactly as the writer lays it out; any step that does not
// match leaves the cursor failed, and every later step fails too.
class LineCursor {
public:
    explicit LineCursor(std::string_view line) : rest_(line) {}

    bool ok() const { return ok_; }
    bool atEnd() const { return ok_ && rest_.empty(); }

    void expect(std::string_view text) {
        if (ok_ && startsWith(rest_, text)) {
            rest_.remove_prefix(text.size());
        } else {
            ok_ = false;
        }
    }
    void expect(char c) { expect(std::string_view(&c, 1)); }

    bool accept(std::string_view text) {
        if (ok_ && startsWith(rest_, text)) {
            rest_.remove_prefix(text.size());
            return true;
        }
        return false;
    }

    std::string_view take(std::size_t n) {
        if (!ok_ || rest_.size() < n) {
            ok_ = false;
            return {};
        }
        std::string_view taken = rest_.substr(0, n);
        rest_.remove_prefix(n);
        return taken;
    }

    // The text of a field right-aligned in `width`: exactly the padding the writer puts before
    // text of its length, then a run of non-space bytes.
    std::string_view rightAligned(std::size_t width) {
        std::size_t padding = 0;
        while (padding < rest_.size() && rest_[padding] == ' ') {
            ++padding;
        }
        std::size_t length = padding;
        while (length < rest_.size() && rest_[length] != ' ') {
            ++length;
        }
        length -= padding;
        if (!ok_ || length == 0 || padding != (length < width ? width - length : 0)) {
            ok_ = false;
            return {};
        }
        return take(padding + length).substr(padding);
    }

    std::optional<std::uint64_t> rightAlignedNumber(std::size_t width) {
        std::optional<std::uint64_t> n = toNumber(rightAligned(width));
        if (!n) {
            ok_ = false;
        }
        return n;
    }

    // A ratio and its percent sign; the ratio's value is of no use to the tool.
    void ratio() {
        std::string_view field = rightAligned(format::kRatioWidth + 1);
        if (field.size() < 2 || field.back() != format::kPercent ||
            !toNumber(field.substr(0, field.size() - 1))) {
            ok_ = false;
        }
    }

private:
    std::string_view rest_;
    bool ok_ = true;
};

// True when `s` has digits where `shape` has "9" and the same byte elsewhere.
bool matchesShape(std::string_view s, std::string_view shape) {
    if (s.size() != shape.size()) {
        return false;
    }
    for (std::size_t i = 0; i < s.size(); ++i) {
        bool ok = shape[i] == '9' ? isDigit(s[i]) : s[i] == shape[i];
        if (!ok) {
            return false;
        }
    }
    return true;
}

bool isDosAttributes(std::string_view field) {
    const std::string_view letters = format::kDosAttributeLetters;
    if (field.size() != format::kAttributesWidth || field[0] != format::kFieldGap) {
        return false;
    }
    for (std::size_t i = 0; i < letters.size(); ++i) {
        char c = field[1 + i];
        if (c != letters[i] && c != format::kDosAttributeUnset) {
            return false;
        }
    }
    return field.substr(1 + letters.size()).find_first_not_of(' ') == std::string_view::npos;
}

bool isUnixAttributes(std::string_view field) {
    const std::string_view letters = format::kUnixPermissionLetters;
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

// What a details line tells of its entry.
struct Details {
    std::optional<std::uint64_t> size;
    std::uint64_t packedSize = 0;
    Continuation continuation = Continuation::kNone;
    std::string_view checksum;
};

std::string gapAnd(std::string_view mark) {
    return format::kFieldGap + std::string(mark);
}

Continuation readContinuation(LineCursor& c) {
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
    c.ratio();
    return Continuation::kNone;
}

std::optional<Details> readDetails(std::string_view line) {
    static const std::string indent(format::kDetailsIndent, ' ');
    LineCursor c(line);
    Details d;
    c.expect(indent);
    c.expect(format::kFieldGap);
    std::string_view size = c.rightAligned(format::kSizeWidth);
    if (size != format::kUnknownSize) {
        d.size = toNumber(size);
        if (!d.size) {
            return std::nullopt;
        }
    }
    c.expect(format::kFieldGap);
    d.packedSize = c.rightAlignedNumber(format::kPackedWidth).value_or(0);
    c.expect(format::kFieldGap);
    d.continuation = readContinuation(c);
    c.expect(format::kFieldGap);
    bool timeOk = matchesShape(c.take(format::kTimeShape.size()), format::kTimeShape);
    c.expect(format::kFieldGap);
    std::string_view attributes = c.take(format::kAttributesWidth);
    bool attributesOk = isDosAttributes(attributes) || isUnixAttributes(attributes);
    c.expect(format::kFieldGap);
    d.checksum = c.rightAligned(0);
    c.expect(format::kMethodPrefix);
    std::string_view method = c.take(2);
    c.expect(format::kFieldGap);
    std::string_view version = c.take(3);
    if (!c.atEnd() || !timeOk || !attributesOk || !isChecksum(d.checksum) || !isDigit(method[0]) ||
        !isDictionaryLetter(method[1]) || !isDigit(version[0]) ||
        version[1] != format::kVersionPoint || !isDigit(version[2])) {
        return std::nullopt;
    }
    return d;
}

// myrar shows no control byte in a name, so a line holding one is not its name line: a name
// that tried to carry a line end of its own.
bool isNameLine(std::string_view line) {
    return !line.empty() &&
           (line[0] == format::kEncryptedMarker || line[0] == format::kPlainMarker) &&
           std::none_of(line.begin(), line.end(), format::isControlByte);
}

bool startsFileComment(std::string_view line) {
    return startsWith(line, format::kFileCommentPrefix);
}

// What the totals line says: the entries counted and, for a volume, its number.
struct Totals {
    std::uint64_t count = 0;
    std::optional<std::uint64_t> volumeNumber;
};

std::optional<Totals> readTotals(std::string_view line) {
    LineCursor c(line);
    Totals totals;
    totals.count = c.rightAlignedNumber(format::kCountWidth).value_or(0);
    c.expect(format::kFieldGap);
    c.rightAlignedNumber(format::kTotalSizeWidth);
    c.expect(format::kFieldGap);
    c.rightAlignedNumber(format::kTotalPackedWidth);
    c.expect(format::kFieldGap);
    c.ratio();
    if (!c.atEnd()) {
        c.expect(std::string(format::kVolumeGap, ' '));
        c.expect(format::kTotalsVolumeWord);
        totals.volumeNumber = toNumber(c.rightAligned(0));
        if (!totals.volumeNumber) {
            return std::nullopt;
        }
    }
    if (!c.atEnd()) {
        return std::nullopt;
    }
    return totals;
}

// Every combination of the archive line's words.
std::array<format::ArchiveKind, 8> allArchiveKinds() {
    std::array<format::ArchiveKind, 8> kinds{};
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        kinds[i].solid = (i & 1) != 0;
        kinds[i].volume = (i & 2) != 0;
        kinds[i].selfExtracting = (i & 4) != 0;
    }
    return kinds;
}

// The archive line for this archive: its words, a space and the path.
std::optional<format::ArchiveKind> readArchiveLine(std::string_view line,
                                                   std::string_view archivePath) {
    for (const format::ArchiveKind& kind : allArchiveKinds()) {
        if (line == format::archiveLine(kind, archivePath)) {
            return kind;
        }
    }
    return std::nullopt;
}

// The five lines that open an entry block: the archive line for this archive, an empty line,
// the path title, the column title and a separator.
constexpr std::size_t kHeadLines = 5;
using Head = std::array<std::string_view, kHeadLines>;

bool isEntryBlockHead(const Head& head, std::string_view archivePath) {
    return head[4] == format::kSeparator && head[3] == format::kColumnTitle &&
           head[2] == format::kPathTitle && head[1].empty() &&
           readArchiveLine(head[0], archivePath);
}

// True when the entry block may open at the separator `i`.
bool opensEntryBlock(const Lines& lines, std::size_t i, std::string_view archivePath) {
    return i + 1 >= kHeadLines &&
           isEntryBlockHead({lines[i - 4], lines[i - 3], lines[i - 2], lines[i - 1], lines[i]},
                            archivePath);
}

// Where the first head of an entry block begins (its archive line), or npos. Nothing above it
// can be part of the block, so those lines (the banner, an archive comment of any length) are
// read once and never held.
std::size_t firstEntryBlockHead(std::string_view text, std::string_view archivePath) {
    Head head{};
    std::array<std::size_t, kHeadLines> starts{};
    std::size_t seen = 0;
    for (std::size_t start = 0; start < text.size(); ++seen) {
        const std::size_t end = std::min(text.find(format::kLineEnd, start), text.size());
        // The last five lines, oldest first.
        std::rotate(head.begin(), head.begin() + 1, head.end());
        std::rotate(starts.begin(), starts.begin() + 1, starts.end());
        head.back() = text.substr(start, end - start);
        starts.back() = start;
        if (seen + 1 >= kHeadLines && isEntryBlockHead(head, archivePath)) {
            return starts.front();
        }
        start = end + format::kLineEnd.size();
    }
    return std::string_view::npos;
}

// Where the last `count` lines of the text begin (0 when it has no more).
std::size_t startOfLastLines(std::string_view text, std::size_t count) {
    const std::string_view lineEnd = format::kLineEnd;
    std::size_t end = text.size();
    if (end >= lineEnd.size() && text.substr(end - lineEnd.size()) == lineEnd) {
        end -= lineEnd.size(); // the last line's own end
    }
    for (; count > 0; --count) {
        const std::size_t before = end < lineEnd.size() ? std::string_view::npos
                                                        : text.rfind(lineEnd, end - lineEnd.size());
        if (before == std::string_view::npos) {
            return 0;
        }
        if (count == 1) {
            return before + lineEnd.size();
        }
        end = before;
    }
    return 0;
}

// The fewest and the most entries counted along some of the ways of reading a stretch of lines.
// Kept small: the reader holds two for every line of the block. No count exceeds the number of
// lines, which the listing's size limit keeps far below 2^32.
struct CountRange {
    std::uint32_t least = 0;
    std::uint32_t most = 0;

    CountRange plus(std::uint32_t n) const { return {least + n, most + n}; }
};

void widen(std::optional<CountRange>& range, const CountRange& by) {
    if (!range) {
        range = by;
        return;
    }
    range->least = std::min(range->least, by.least);
    range->most = std::max(range->most, by.most);
}

// The entries between the entry block's separators, read as the one way the lines can be taken.
//
// The block is a run of steps: an entry (a name line and a details line), a stream line, or a
// file comment, which is any lines up to and including an empty line. Comments hold any text,
// so the same lines can often be taken in more than one way: a comment may seem to run on over
// the entries after it up to where a later comment ends, or hold lines that look like entries.
// The lines are read as a graph whose nodes are line numbers and whose edges are the steps; a
// way of reading the block is a path from a line right below an opening separator to the
// closing separator, and only a path whose entries add up to the totals line's count can be the
// listing. The entries are certain only when all such paths take the same entry steps: every
// entry step that may lie on one must start at a line that no step of any such path jumps over,
// and no other step may leave that line on such a path. Otherwise a comment could add, hide or
// change an entry, and no entries are given. A step "may lie" on such a path when the fewest and
// the most entries counted before it and after it allow the count; that lets through more steps
// than there are, so the reader may refuse a listing but never misreads one.
class EntryBlock {
public:
    EntryBlock(const Lines& lines, std::size_t end, std::string_view archivePath,
               std::uint64_t counted)
        : lines_(lines), end_(end), archivePath_(archivePath), counted_(counted), details_(end + 1),
          before_(end + 1), after_(end + 1) {}

    std::optional<std::vector<ListedEntry>> read();

    // The block's opening separator; valid after read() gave entries.
    std::size_t opening() const { return opening_; }

private:
    bool isEntry(std::size_t p) const {
        return p + 1 < end_ && isNameLine(lines_[p]) && details_[p + 1] != kNoDetails;
    }
    // A details line also starts with the stream prefix, but it is never a stream line.
    bool isStream(std::size_t p) const {
        return startsWith(lines_[p], format::kStreamPrefix) && details_[p] == kNoDetails;
    }
    bool isComment(std::size_t p) const { return startsFileComment(lines_[p]); }
    bool isEmpty(std::size_t p) const { return lines_[p].empty(); }
    // What an entry step adds to the count: nothing for one continued from an earlier volume.
    std::uint32_t weight(std::size_t p) const { return details_[p + 1] == kCountedDetails ? 1 : 0; }
    bool isOpening(std::size_t i) const {
        return isEntry(i + 1) && opensEntryBlock(lines_, i, archivePath_);
    }

    void countBefore();
    void countAfter();
    bool mayLieOnPath(std::size_t from, std::size_t to, std::uint32_t weight) const;
    bool findOpening();
    bool markJumps();

    const Lines& lines_;
    const std::size_t end_;
    const std::string_view archivePath_;
    const std::uint64_t counted_;
    // Per line: whether it is a details line, and whether its entry is counted.
    enum : std::uint8_t { kNoDetails, kCountedDetails, kContinuedDetails };
    std::vector<std::uint8_t> details_;
    // Entries counted on the ways from an opening to each line and from each line to the end;
    // empty where there is no such way.
    std::vector<std::optional<CountRange>> before_;
    std::vector<std::optional<CountRange>> after_;
    std::vector<int> jumpedOver_;
    std::size_t opening_ = 0;
};

std::optional<std::vector<ListedEntry>> EntryBlock::read() {
    for (std::size_t p = 0; p < end_; ++p) {
        const std::optional<Details> d = readDetails(lines_[p]);
        if (d) {
            const bool continued = d->continuation == Continuation::kFromPrevious ||
                                   d->continuation == Continuation::kBoth;
            details_[p] = continued ? kContinuedDetails : kCountedDetails;
        }
    }
    countBefore();
    countAfter();
    if (!findOpening() || !markJumps()) {
        return std::nullopt;
    }

    std::vector<ListedEntry> entries;
    for (std::size_t p = 0; p < end_; ++p) {
        if (!isEntry(p) || !mayLieOnPath(p, p + 2, weight(p))) {
            continue;
        }
        if (p <= opening_ || jumpedOver_[p] > 0 || (isStream(p) && mayLieOnPath(p, p + 1, 0))) {
            return std::nullopt;
        }
        const Details d = *readDetails(lines_[p + 1]);
        ListedEntry entry;
        entry.name = std::string(lines_[p].substr(1));
        entry.encrypted = lines_[p][0] == format::kEncryptedMarker;
        entry.size = d.size;
        entry.packedSize = d.packedSize;
        entry.continuation = d.continuation;
        entry.checksum = std::string(d.checksum);
        entries.push_back(std::move(entry));
    }
    return entries;
}

void EntryBlock::countBefore() {
    // The counts of the comments begun so far; a comment may end at any later empty line.
    std::optional<CountRange> openComments;
    for (std::size_t p = 1; p < end_; ++p) {
        if (isOpening(p - 1)) {
            widen(before_[p], CountRange{});
        }
        if (openComments && isEmpty(p)) {
            widen(before_[p + 1], *openComments);
        }
        if (!before_[p]) {
            continue;
        }
        if (isEntry(p)) {
            widen(before_[p + 2], before_[p]->plus(weight(p)));
        }
        if (isStream(p)) {
            widen(before_[p + 1], *before_[p]);
        }
        if (isComment(p)) {
            widen(openComments, *before_[p]);
        }
    }
}

void EntryBlock::countAfter() {
    after_[end_] = CountRange{};
    // The counts after the empty lines below this line, where a comment begun here may end.
    std::optional<CountRange> commentEnds;
    for (std::size_t p = end_; p-- > 0;) {
        if (isEntry(p) && after_[p + 2]) {
            widen(after_[p], after_[p + 2]->plus(weight(p)));
        }
        if (isStream(p) && after_[p + 1]) {
            widen(after_[p], *after_[p + 1]);
        }
        if (isComment(p) && commentEnds) {
            widen(after_[p], *commentEnds);
        }
        if (isEmpty(p) && after_[p + 1]) {
            widen(commentEnds, *after_[p + 1]);
        }
    }
}

bool EntryBlock::mayLieOnPath(std::size_t from, std::size_t to, std::uint32_t weight) const {
    if (!before_[from] || !after_[to]) {
        return false;
    }
    const CountRange& b = *before_[from];
    const CountRange& a = *after_[to];
    const std::uint64_t least = std::uint64_t{b.least} + weight + a.least;
    const std::uint64_t most = std::uint64_t{b.most} + weight + a.most;
    return least <= counted_ && counted_ <= most;
}

// Paths start right below an opening separator; exactly one opening may begin one.
bool EntryBlock::findOpening() {
    bool found = false;
    for (std::size_t i = 0; i + 1 < end_; ++i) {
        if (isOpening(i) && after_[i + 1] && after_[i + 1]->least <= counted_ &&
            counted_ <= after_[i + 1]->most) {
            if (found) {
                return false;
            }
            found = true;
            opening_ = i;
        }
    }
    return found;
}

// Counts, for every line, the steps that may lie on a path and pass over it. False when the
// comments leave too many ways to weigh in reasonable time.
bool EntryBlock::markJumps() {
    // Where comments may end: empty lines after which the block can be read to its end, and
    // for each the most entries that may still follow it or any later one.
    std::vector<std::uint32_t> ends;
    for (std::size_t j = 0; j < end_; ++j) {
        if (isEmpty(j) && after_[j + 1]) {
            ends.push_back(static_cast<std::uint32_t>(j));
        }
    }
    std::vector<std::uint32_t> mostFromHereOn(ends.size() + 1, 0);
    for (std::size_t k = ends.size(); k-- > 0;) {
        mostFromHereOn[k] = std::max(mostFromHereOn[k + 1], after_[ends[k] + 1]->most);
    }

    // Each jump adds one from the line after its start up to its end; summed up below.
    std::vector<int>& delta = jumpedOver_;
    delta.assign(end_ + 1, 0);
    auto jump = [&](std::size_t from, std::size_t to) {
        if (to > from + 1) {
            ++delta[from + 1];
            --delta[to];
        }
    };
    // A listing's own comments end within a step or two of where they begin; a block that
    // makes the search run far longer is not believed.
    std::size_t budget = 16 * end_ + 4096;
    for (std::size_t p = 0; p < end_; ++p) {
        if (isEntry(p) && mayLieOnPath(p, p + 2, weight(p))) {
            jump(p, p + 2);
        }
        if (!isComment(p) || !before_[p]) {
            continue;
        }
        // The furthest end this comment may have; past the point where too few entries can
        // follow, none lies further on.
        std::optional<std::size_t> furthest;
        const std::uint64_t most = before_[p]->most;
        for (std::size_t k = static_cast<std::size_t>(
                 std::upper_bound(ends.begin(), ends.end(), p) - ends.begin());
             k < ends.size() && most + mostFromHereOn[k] >= counted_; ++k) {
            if (budget-- == 0) {
                return false;
            }
            if (mayLieOnPath(p, ends[k] + 1, 0)) {
                furthest = ends[k];
            }
        }
        if (furthest) {
            jump(p, *furthest + 1);
        }
    }
    int running = 0;
    for (int& count : jumpedOver_) {
        running += count;
        count = running;
    }
    return true;
}

// The line after a volume's totals line: whether another volume follows; empty for any other
// line.
std::optional<bool> readVolumeEnd(std::string_view line) {
    if (line == format::kMoreVolumesLine) {
        return true;
    }
    if (line == format::kLastVolumeLine) {
        return false;
    }
    return std::nullopt;
}

// The lines after an entry block, at most: the separator, the totals line and the volume end
// line; or instead the archive line, the no-entries line and the volume end line.
constexpr std::size_t kTailLines = 3;

// The reader holds some 40 bytes of bookkeeping for every line of an entry block. An entry
// takes a name line and a details line of some 80 bytes, so myrar's lines average more than
// this; a block of fewer bytes a line is mostly empty lines, which only comments bring, and is
// refused before any of that is held.
constexpr std::size_t kLeastBytesPerLine = 16;

Listing noListing() {
    Listing listing;
    listing.failure = ListingFailure::kUnreadable;
    return listing;
}

void describeArchive(Listing& listing, const format::ArchiveKind& kind) {
    listing.isVolume = kind.volume;
    listing.isSolid = kind.solid;
    listing.isSelfExtracting = kind.selfExtracting;
}

} // namespace

Listing readListing(std::string_view text, std::string_view archivePath) {
    // myrar writes no more than this: a larger text is not its listing.
    if (text.size() > format::kMaxListingBytes || archivePath.empty()) {
        return noListing();
    }
    // Only the entry block and the last lines, which tell how the listing ends, are held line
    // by line; and not even they when there are far more lines than an entry block has.
    const std::string_view from = text.substr(
        std::min(firstEntryBlockHead(text, archivePath), startOfLastLines(text, kTailLines)));
    if (Lines::countLines(from) > kTailLines + from.size() / kLeastBytesPerLine) {
        return noListing();
    }
    const Lines lines(from);
    if (lines.size() < 2) {
        return noListing();
    }
    std::size_t last = lines.size() - 1;

    Listing listing;
    // The volume end line stands after the totals line, outside anything the archive's text
    // can reach; it is believed only after a volume's totals line, checked below.
    std::optional<bool> moreVolumes = readVolumeEnd(lines[last]);
    if (moreVolumes) {
        if (last < 2) {
            return noListing();
        }
        --last;
    }
    if (!moreVolumes && lines[last] == format::kNoEntriesLine) {
        std::optional<format::ArchiveKind> kind = readArchiveLine(lines[last - 1], archivePath);
        if (!kind) {
            return noListing();
        }
        describeArchive(listing, *kind);
        listing.result = kNoEntries;
        listing.failure = ListingFailure::kNone;
        return listing;
    }

    std::optional<Totals> totals = readTotals(lines[last]);
    if (!totals || lines[last - 1] != format::kSeparator) {
        return noListing();
    }
    EntryBlock block(lines, last - 1, archivePath, totals->count);
    std::optional<std::vector<ListedEntry>> entries = block.read();
    if (!entries) {
        return noListing();
    }
    format::ArchiveKind kind = *readArchiveLine(lines[block.opening() - 4], archivePath);
    if (kind.volume != totals->volumeNumber.has_value()) {
        return noListing();
    }
    if (moreVolumes && !kind.volume) {
        return noListing();
    }
    std::uint64_t counted = 0;
    for (const ListedEntry& entry : *entries) {
        if (entry.continuation != Continuation::kFromPrevious &&
            entry.continuation != Continuation::kBoth) {
            ++counted;
        }
    }
    if (counted != totals->count) {
        return noListing();
    }
    if (totals->volumeNumber) {
        if (*totals->volumeNumber > static_cast<std::uint64_t>(std::numeric_limits<int>::max())) {
            return noListing();
        }
        listing.volumeNumber = static_cast<int>(*totals->volumeNumber);
    }
    describeArchive(listing, kind);
    listing.moreVolumes = moreVolumes;
    listing.entries = std::move(*entries);
    listing.result = static_cast<int>(listing.entries.size());
    listing.failure = ListingFailure::kNone;
    return listing;
}

} // namespace rr::archiver
