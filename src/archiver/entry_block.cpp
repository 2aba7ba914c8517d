#include "archiver/entry_block.h"

#include "archiver/listing_lines.h"
#include "myrar/listing_format/listing_format.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>

namespace rr::archiver {

namespace {

namespace format = myrar::listing_format;

using Head = std::array<std::string_view, kHeadLines>;

bool isEntryBlockHead(const Head& head, std::string_view archivePath) {
    return head[4] == format::kSeparator && head[3] == format::kColumnTitle &&
           head[2] == format::kPathTitle && head[1].empty() &&
           readArchiveLine(head[0], archivePath);
}

// True when the entry block may open at the separator `i`.
bool opensEntryBlock(const HeldLines& lines, std::size_t i, std::string_view archivePath) {
    return i + 1 >= kHeadLines &&
           isEntryBlockHead({lines[i - 4], lines[i - 3], lines[i - 2], lines[i - 1], lines[i]},
                            archivePath);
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
class BlockPaths {
public:
    BlockPaths(const HeldLines& lines, std::size_t end, std::string_view archivePath,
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
        return startsStreamLine(lines_[p]) && details_[p] == kNoDetails;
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

    const HeldLines& lines_;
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

std::optional<std::vector<ListedEntry>> BlockPaths::read() {
    for (std::size_t p = 0; p < end_; ++p) {
        const std::optional<DetailsLine> d = readDetails(lines_[p]);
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
        const DetailsLine d = *readDetails(lines_[p + 1]);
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

void BlockPaths::countBefore() {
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

void BlockPaths::countAfter() {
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

bool BlockPaths::mayLieOnPath(std::size_t from, std::size_t to, std::uint32_t weight) const {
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
bool BlockPaths::findOpening() {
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
bool BlockPaths::markJumps() {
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

} // namespace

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

std::optional<EntryBlock> readEntryBlock(const HeldLines& lines, std::size_t closing,
                                         std::string_view archivePath, std::uint64_t counted) {
    BlockPaths paths(lines, closing, archivePath, counted);
    std::optional<std::vector<ListedEntry>> entries = paths.read();
    if (!entries) {
        return std::nullopt;
    }
    return EntryBlock{paths.opening(), std::move(*entries)};
}

} // namespace rr::archiver
