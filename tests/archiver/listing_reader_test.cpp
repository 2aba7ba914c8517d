#include "archiver/listing_reader.h"
#include "myrar/listing_format/listing_format.h"
#include "tests/archiver/held_memory.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

using rr::archiver::entryNames;
using rr::archiver::readListing;

const std::string kPath = "D:\\GAMES\\SETUP.RAR";
const std::string kSeparator(79, '-');
const std::string kTitle =
    "                  大小     压缩  比率  日期   时间     属性      CRC   方法版本";

std::string join(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) {
        text += line + "\r\n";
    }
    return text;
}

std::vector<std::string> banner() {
    return {"", "myrar 1.0  列表程序", "本程序只读取压缩包的目录"};
}

std::string details(const std::string& size = "     123", const std::string& ratio = " 50%") {
    return "             " + std::string(" ") + size + "       61 " + ratio +
           " 01-02-07 13:45  .....A.   1A2B3C4D m3b 2.9";
}

// A listing of `body` (name, details and extra lines) for an archive line `word` + path,
// after an optional archive comment.
std::string listing(const std::vector<std::string>& body, const std::string& totals,
                    const std::vector<std::string>& comment = {},
                    const std::string& word = "压缩包", const std::string& path = kPath) {
    std::vector<std::string> lines = banner();
    if (!comment.empty()) {
        lines.push_back("");
        lines.insert(lines.end(), comment.begin(), comment.end());
    }
    lines.insert(lines.end(), {"", word + " " + path, "", "路径名称/注释", kTitle, kSeparator});
    lines.insert(lines.end(), body.begin(), body.end());
    lines.push_back(kSeparator);
    lines.push_back(totals);
    return join(lines);
}

std::string totals(int count) {
    return "    " + std::to_string(count) + "              369      183  49%";
}

const std::vector<std::string> kThreeEntries = {" readme.txt", details(),          "*secret.doc",
                                                details(),     " data\\setup.exe", details()};

TEST(ListingReader, ReadsNamesInOrderWithoutMarkers) {
    auto got = readListing(listing(kThreeEntries, totals(3)), kPath);
    EXPECT_EQ(got.result(), 3);
    EXPECT_EQ(entryNames(got),
              (std::vector<std::string>{"readme.txt", "secret.doc", "data\\setup.exe"}));
    EXPECT_FALSE(got.isVolume);
}

TEST(ListingReader, EmptyArchiveGivesZero) {
    std::vector<std::string> lines = banner();
    lines.insert(lines.end(), {"", "压缩包 " + kPath, "  0 文件"});
    auto got = readListing(join(lines), kPath);
    EXPECT_EQ(got.result(), 0);
    EXPECT_TRUE(got.entries.empty());
}

struct NoListingCase {
    const char* what;
    std::string text;
};

class ListingReaderFailure : public testing::TestWithParam<NoListingCase> {};

TEST_P(ListingReaderFailure, GivesMinusOne) {
    auto got = readListing(GetParam().text, kPath);
    EXPECT_EQ(got.result(), -1) << GetParam().what;
    EXPECT_TRUE(got.entries.empty());
}

std::string notAnArchive() {
    return join(banner()) + "\r\n" + kPath + " 不是 RAR 压缩包";
}

std::string withoutLastLineEnd() {
    std::string text = listing(kThreeEntries, totals(3));
    return text.substr(0, text.size() / 2);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ListingReaderFailure,
    testing::Values(
        NoListingCase{"empty file", ""}, NoListingCase{"banner only", join(banner())},
        NoListingCase{"not an archive", notAnArchive()},
        NoListingCase{"cut short", withoutLastLineEnd()},
        NoListingCase{"archive line of another archive",
                      listing(kThreeEntries, totals(3), {}, "压缩包", "D:\\OTHER.RAR")},
        NoListingCase{"unknown archive word", listing(kThreeEntries, totals(3), {}, "档案")},
        NoListingCase{"totals disagree with the entries", listing(kThreeEntries, totals(4))},
        NoListingCase{"details line a column short",
                      listing({" a.exe", details().substr(1)}, totals(1))},
        NoListingCase{"volume without its number in the totals",
                      listing(kThreeEntries, totals(3), {}, "卷")},
        NoListingCase{"stray line among the entries",
                      listing({" a.exe", details(), "garbage", " b.exe", details()}, totals(2))},
        // myrar shows control bytes as "?": a line holding one was forged by a name.
        NoListingCase{"name line holding a lone CR", listing({" a\r.exe", details()}, totals(1))},
        NoListingCase{"name line holding an escape",
                      listing({" a\x1b[2J.exe", details()}, totals(1))},
        NoListingCase{"details line holding a tab",
                      listing({" a.exe", "\t" + details().substr(1)}, totals(1))},
        NoListingCase{"zero line of another archive",
                      join({"", "x", "y", "", "压缩包 D:\\OTHER.RAR", "  0 文件"})},
        NoListingCase{"volume end line after the totals of no volume",
                      listing(kThreeEntries, totals(3)) + "后续分卷：无\r\n"},
        NoListingCase{"volume end line after an empty archive",
                      join({"", "x", "y", "", "卷 " + kPath, "  0 文件", "后续分卷：无"})},
        NoListingCase{"volume end line twice",
                      listing(kThreeEntries, totals(3) + "       卷 1", {}, "卷") +
                          "后续分卷：有\r\n后续分卷：有\r\n"}),
    [](const auto& info) {
        std::string name;
        for (char c : std::string(info.param.what)) {
            name += (c == ' ') ? '_' : c;
        }
        return name;
    });

TEST(ListingReader, ArchiveCommentCannotAddHideOrChangeEntries) {
    // A comment holding a separator line and a whole listing of other names, even for this
    // very archive, stands before the real archive line and plays no part.
    std::vector<std::string> comment = {kSeparator, "压缩包 " + kPath, "",          "路径名称/注释",
                                        kTitle,     kSeparator,        " evil.exe", details(),
                                        kSeparator, totals(1)};
    auto got = readListing(listing(kThreeEntries, totals(3), comment), kPath);
    EXPECT_EQ(got.result(), 3);
    EXPECT_EQ(got.entries[2].name, "data\\setup.exe");
}

TEST(ListingReader, ExtraLinesAreNoEntries) {
    std::vector<std::string> body = {" a.exe",
                                     details(),
                                     "注释: first line",
                                     "",
                                     "second line after a blank",
                                     "",
                                     " b.exe",
                                     details(),
                                     " :Zone.Identifier:$DATA",
                                     " c.exe",
                                     details()};
    auto got = readListing(listing(body, totals(3)), kPath);
    EXPECT_EQ(got.result(), 3);
    EXPECT_EQ(entryNames(got), (std::vector<std::string>{"a.exe", "b.exe", "c.exe"}));
}

TEST(ListingReader, FileCommentCannotSmuggleAnEntry) {
    // A file comment that imitates a name and details pair: read as an entry, it would leave
    // an empty line that nothing in a listing can be, so the comment runs up to that line.
    std::vector<std::string> body = {" a.exe",  details(), "注释: hello", "",       " evil.exe",
                                     details(), "",        " b.exe",      details()};
    auto got = readListing(listing(body, totals(2)), kPath);
    EXPECT_EQ(got.result(), 2);
    EXPECT_EQ(entryNames(got), (std::vector<std::string>{"a.exe", "b.exe"}));

    // Comments whose lines can be taken in two ways that give as many entries but other ones:
    // "b" with "evil" in a comment, or "evil" with "b" in one. Neither is believed.
    std::vector<std::string> either = {" a.exe",  details(), "注释: x", "",       " evil.exe",
                                       details(), "注释: y", "",        " b.exe", details(),
                                       "注释: z", "",        " c.exe",  details()};
    auto refused = readListing(listing(either, totals(3)), kPath);
    EXPECT_EQ(refused.result(), -1);
    EXPECT_TRUE(refused.entries.empty());
}

TEST(ListingReader, NamesKeepSpacesAndWideSizes) {
    std::vector<std::string> body = {"  two  spaces .exe", details("1234567890"),
                                     " unknown size.bin", details("       ?")};
    auto got = readListing(listing(body, totals(2)), kPath);
    EXPECT_EQ(got.result(), 2);
    EXPECT_EQ(entryNames(got), (std::vector<std::string>{" two  spaces .exe", "unknown size.bin"}));
}

TEST(ListingReader, VolumesAreMarkedAndContinuedEntriesNotCounted) {
    std::string volumeTotals = totals(0) + "       卷 2";
    auto got = readListing(
        listing({" big.iso", details("     123", " <--")}, volumeTotals, {}, "卷"), kPath);
    EXPECT_EQ(got.result(), 1);
    EXPECT_TRUE(got.isVolume);
    EXPECT_EQ(got.volumeNumber, 2);

    for (const std::string word : {"SFX 压缩包", "固实 archive", "固实 SFX archive"}) {
        auto plain = readListing(listing(kThreeEntries, totals(3), {}, word), kPath);
        EXPECT_EQ(plain.result(), 3) << word;
        EXPECT_FALSE(plain.isVolume) << word;
    }
    auto solidVolume =
        readListing(listing(kThreeEntries, totals(3) + "       卷 1", {}, "固实 volume"), kPath);
    EXPECT_TRUE(solidVolume.isVolume);
}

TEST(ListingReader, VolumeEndLineTellsWhetherAnotherVolumeFollows) {
    const std::string volume = listing(kThreeEntries, totals(3) + "       卷 4", {}, "卷");
    EXPECT_FALSE(readListing(volume, kPath).moreVolumes);
    for (const bool more : {true, false}) {
        auto got = readListing(volume + (more ? "后续分卷：有" : "后续分卷：无") + "\r\n", kPath);
        EXPECT_EQ(got.result(), 3);
        EXPECT_EQ(got.volumeNumber, 4);
        EXPECT_EQ(got.moreVolumes, more);
    }
    // A file comment's line that reads like the end line stays in the comment: the last
    // volume's listing is read as it stands, one entry and no word on what follows.
    auto commented =
        readListing(listing({" a.exe", details(), "注释: 后续分卷：有", "", " b.exe", details()},
                            totals(2) + "       卷 1", {}, "卷"),
                    kPath);
    EXPECT_EQ(commented.result(), 2);
    EXPECT_FALSE(commented.moreVolumes);
}

// The totals line of `count` entries, the count right-aligned in its five columns.
std::string totalsOf(std::size_t count) {
    const std::string digits = std::to_string(count);
    return std::string(digits.size() < 5 ? 5 - digits.size() : 0, ' ') + digits +
           "              369      183  49%";
}

// What the reader holds stays within a few times the listing's size: a listing of myrar's
// largest size made of empty lines (file comments of nothing but line ends would give one) is
// refused before anything is held for its lines, and a long real one is read within that bound.
TEST(ListingReader, MemoryStaysWithinAFewTimesTheListing) {
    const std::size_t kLargest = myrar::listing_format::kMaxListingBytes;
    std::string empties =
        listing({" a.exe", details(), "注释: ", "", " b.exe", details()}, totalsOf(2));
    const std::size_t cut = empties.find("\r\n b.exe");
    std::string filler((kLargest - empties.size()) / 2 * 2, '\n');
    for (std::size_t i = 0; i < filler.size(); i += 2) {
        filler[i] = '\r';
    }
    empties.insert(cut, filler);
    ASSERT_LE(empties.size(), kLargest);
    rr::test::startPeak();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(readListing(empties, kPath).result(), -1);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_LT(rr::test::peakSinceStart(), std::size_t{64} << 10);

    std::vector<std::string> body;
    constexpr std::size_t kEntries = 100000;
    for (std::size_t i = 0; i < kEntries; ++i) {
        body.push_back(" folder\\entry " + std::to_string(i) + ".exe");
        body.push_back(details());
    }
    const std::string text = listing(body, totalsOf(kEntries));
    body.clear();
    rr::test::startPeak();
    const rr::archiver::Listing got = readListing(text, kPath);
    EXPECT_EQ(got.result(), static_cast<int>(kEntries));
    EXPECT_LT(rr::test::peakSinceStart(), 4 * text.size());
}

TEST(ListingReader, PathWithTrailByteBackslashAndSpaces) {
    // "表" is B1 ED; 0x81 0x5C is a two-byte character whose second byte is "\".
    const std::string path = "C:\\my files\\\x81\x5C & %PATH%.rar";
    auto got = readListing(listing(kThreeEntries, totals(3), {}, "压缩包", path), path);
    EXPECT_EQ(got.result(), 3);
}

} // namespace
