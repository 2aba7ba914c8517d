// myrar writes the verbose listing and the tool reads it back: every archive the writer makes
// is listed by the real myrar code and read by the real reader, which must give back exactly
// the entries the archive holds, with all their details.

#include "archiver/listing_reader.h"
#include "archiver/run_output.h"
#include "myrar/checksum/crc32.h"
#include "myrar/program/list_each.h"
#include "myrar/program/listing.h"
#include "myrar/text/text_codec.h"
#include "tests/support/rar_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace {

using rar_writer::Archive;
using rar_writer::Format;
using rar_writer::Item;
using rr::archiver::Continuation;
using rr::archiver::ListedEntry;
using rr::archiver::Listing;
using rr::archiver::readListing;

const std::string kPassword = "qk5913";
const std::string kSeparator(79, '-');

Item file(const std::string& name, const std::string& data) {
    Item it;
    it.name = name;
    it.data = data;
    return it;
}

Item folder(const std::string& name) {
    Item it = file(name, "");
    it.directory = true;
    it.attributes = 0x10;
    return it;
}

Item commented(const std::string& name, const std::string& comment) {
    Item it = file(name, "data of " + name);
    it.fileComment = comment;
    return it;
}

// Comments are listed as RAR4 stores them and converted from UTF-8 for RAR5; so is `utf8`.
std::string commentText(Format format, const std::string& utf8) {
    return format == Format::Rar4 ? myrar::utf8ToCp936(utf8) : utf8;
}

// The whole listing of another archive of the same name, as a comment may copy it.
std::string imitatedListing(Format format, const std::string& archiveName) {
    const std::string text =
        std::string(u8"\r\nmyrar 1.0\r\n\r\n压缩包 ") + archiveName +
        u8"\r\n\r\n路径名称/注释\r\n"
        u8"                  大小     压缩  比率  日期   时间     属性      CRC   方法版本\r\n" +
        kSeparator +
        "\r\n evil.exe\r\n"
        "                     1        1 100% 01-01-20 00:00  .....A.   00000000 m0a 2.9\r\n" +
        kSeparator + "\r\n    1                1        1 100%\r\n";
    return commentText(format, text);
}

// Entries of every kind a listing shows, with every kind of extra line after them.
std::vector<Item> everyEntryKind(Format format, const std::string& archiveName) {
    std::vector<Item> items = {file("setup.exe", "hello"), folder(u8"文档"),
                               file(u8"文档/说明 书.txt", "abc"),
                               file(u8"  two  spaces  .txt", "spaces")};
    Item secret = file("secret.bin", "xyz");
    secret.encrypted = true;
    items.push_back(secret);
    Item unix = file("run.sh", "#!/bin/sh\n");
    unix.host = rar_writer::Host::Unix;
    unix.attributes = 0100755;
    items.push_back(unix);
    Item big = file(u8"大文件.iso", "0123456789");
    big.declaredSize = 5000000000ULL;
    items.push_back(big);
    Item unknown = file("unknown size.bin", "??");
    unknown.unknownSize = true;
    items.push_back(unknown);
    Item streamed = file("with stream.exe", "s");
    streamed.streamName = "Zone.Identifier";
    items.push_back(streamed);
    items.push_back(commented("empty comment.exe", ""));
    items.push_back(commented("ctrl-z comment.exe", "\x1A hidden after Ctrl-Z"));
    items.push_back(commented("lines.exe", "first\r\n\r\nthird after a blank\r\n"));
    items.push_back(commented("hyphens.exe", kSeparator));
    items.push_back(commented("imitation.exe", imitatedListing(format, archiveName)));
    items.push_back(commented("pair.exe", "note\r\n\r\n evil.exe\r\n" + std::string(13, ' ') +
                                              "        1        1 100% 01-01-20 00:00  .....A."
                                              "   00000000 m0a 2.9"));
    // Control bytes show as "?": a name or stream name cannot end its line and forge another.
    const std::string forgedDetails =
        "                     1        1 100% 01-01-20 00:00  .....A.   00000000 m0a 2.9";
    Item forged = file("forged.exe\r\n" + forgedDetails + "\r\n setup.exe", "forged");
    forged.streamName = "s\r\n setup.exe\r\n" + forgedDetails;
    items.push_back(forged);
    Item both = commented("comment and stream.exe", commentText(format, u8"第一行\r\n第二行"));
    both.streamName = "extra";
    items.push_back(both);
    if (format == Format::Rar5) {
        Item hashed = file("hashed.dat", "blake");
        hashed.blake2 = true;
        items.push_back(hashed);
    }
    items.push_back(file("last.txt", "the end"));
    return items;
}

// A later volume: entries continued from the one before, onto the next, and across it.
std::vector<Item> continuedEntries() {
    Item from = file("part/begin.bin", std::string(100, 'a'));
    from.splitBefore = true;
    from.declaredSize = 300;
    Item whole = file("part/middle.bin", std::string(50, 'b'));
    Item across = file("part/across.bin", std::string(70, 'd'));
    across.splitBefore = true;
    across.splitAfter = true;
    across.declaredSize = 123456789;
    Item onto = file("part/end.bin", std::string(60, 'c'));
    onto.splitAfter = true;
    onto.declaredSize = 1000;
    return {from, whole, across, onto};
}

struct Shape {
    const char* what;
    Format format;
    bool solid;
    bool volume;
    unsigned volumeNumber; // counted from 0, as the archive stores it
};

const Shape kShapes[] = {
    {"ordinary", Format::Rar4, false, false, 0},
    {"solid", Format::Rar4, true, false, 0},
    {"volume", Format::Rar4, false, true, 0},
    {"solid_later_volume", Format::Rar4, true, true, 2},
    {"rar5", Format::Rar5, false, false, 0},
    {"rar5_solid_later_volume", Format::Rar5, true, true, 1},
};

Archive archiveOf(const Shape& shape, bool selfExtracting, const std::string& name) {
    Archive a;
    a.format = shape.format;
    a.solid = shape.solid;
    a.volume = shape.volume;
    a.firstVolume = shape.volume && shape.volumeNumber == 0;
    a.volumeNumber = shape.volumeNumber;
    a.moreVolumes = shape.volume;
    a.comment = imitatedListing(shape.format, name);
    a.items = everyEntryKind(shape.format, name);
    if (shape.volume && shape.volumeNumber > 0) {
        std::vector<Item> continued = continuedEntries();
        a.items.insert(a.items.begin(), continued.begin(), continued.end());
    }
    if (selfExtracting) {
        a.sfxStub = "MZ" + std::string(3000, '\x90');
    }
    return a;
}

std::string crcText(const std::string& data) {
    char text[16];
    std::snprintf(text, sizeof text, "%08X", myrar::crc32(0, data.data(), data.size()));
    return text;
}

// What the listing must say of an entry the writer stored.
ListedEntry expectedEntry(const Item& it) {
    ListedEntry e;
    e.name = myrar::utf8ToCp936(it.name);
    for (char& c : e.name) {
        if (c == '/') {
            c = '\\';
        } else if (static_cast<unsigned char>(c) < 0x20) {
            c = '?';
        }
    }
    e.encrypted = it.encrypted;
    if (!it.unknownSize) {
        e.size = it.declaredSize.value_or(it.data.size());
    }
    e.packedSize = it.declaredPacked.value_or(it.data.size());
    e.continuation = it.splitBefore && it.splitAfter ? Continuation::kBoth
                     : it.splitBefore                ? Continuation::kFromPrevious
                     : it.splitAfter                 ? Continuation::kOntoNext
                                                     : Continuation::kNone;
    e.checksum = it.blake2 ? "BLAKE2sp" : crcText(it.data);
    return e;
}

// One line per entry, so that a difference shows as the entry and field it is in.
std::string describe(const ListedEntry& e) {
    return "[" + e.name + "]" + (e.encrypted ? " encrypted" : "") + " size " +
           (e.size ? std::to_string(*e.size) : "?") + " packed " + std::to_string(e.packedSize) +
           " continuation " + std::to_string(static_cast<int>(e.continuation)) + " checksum " +
           e.checksum;
}

std::vector<std::string> describe(const std::vector<ListedEntry>& entries) {
    std::vector<std::string> lines;
    for (const ListedEntry& e : entries) {
        lines.push_back(describe(e));
    }
    return lines;
}

class TempDir {
public:
    TempDir() {
        std::random_device random;
        path_ = std::filesystem::temp_directory_path() /
                ("listing-round-trip-" + std::to_string(random()) + "-" + std::to_string(random()));
        std::filesystem::create_directory(path_);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Lists from inside the archive's folder, so that the listing names it as `name`; `bare`
// lists as the tool does, without file comments and stream lines.
std::string listIn(const TempDir& dir, const std::string& name, bool volumeEnd = false,
                   bool bare = false) {
    const std::filesystem::path old = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    myrar::CommandOutput out;
    myrar::ListingOptions options;
    options.volumeEnd = volumeEnd;
    options.extraLines = !bare;
    myrar::listArchive(name, kPassword, out, options);
    std::filesystem::current_path(old);
    return out.out;
}

struct RoundTripCase {
    Shape shape;
    bool selfExtracting;
};

void PrintTo(const RoundTripCase& c, std::ostream* os) {
    *os << c.shape.what << (c.selfExtracting ? " self-extracting" : "");
}

class ListingRoundTrip : public testing::TestWithParam<RoundTripCase> {};

TEST_P(ListingRoundTrip, ReadsBackEveryEntryMyrarListed) {
    const RoundTripCase& c = GetParam();
    const std::string name = "archive.rar";
    const Archive archive = archiveOf(c.shape, c.selfExtracting, name);
    TempDir dir;
    ASSERT_TRUE(rar_writer::saveFile((dir.path() / name).string(), rar_writer::write(archive)));

    const std::string text = listIn(dir, name);
    const Listing got = readListing(text, name);

    std::vector<ListedEntry> expected;
    for (const Item& it : archive.items) {
        expected.push_back(expectedEntry(it));
    }
    EXPECT_EQ(got.failure, rr::archiver::ListingFailure::kNone) << text;
    EXPECT_EQ(got.result(), static_cast<int>(expected.size()));
    EXPECT_EQ(describe(got.entries), describe(expected));
    EXPECT_EQ(got.isSolid, c.shape.solid);
    EXPECT_EQ(got.isVolume, c.shape.volume);
    EXPECT_EQ(got.isSelfExtracting, c.selfExtracting);
    EXPECT_EQ(got.volumeNumber, c.shape.volume ? static_cast<int>(c.shape.volumeNumber) + 1 : 0);
    EXPECT_FALSE(got.moreVolumes);

    // As the tool lists it: the same entries, and no line of a comment or stream in the text.
    const std::string bareText = listIn(dir, name, false, true);
    const Listing bare = readListing(bareText, name);
    EXPECT_EQ(bare.failure, rr::archiver::ListingFailure::kNone) << bareText;
    EXPECT_EQ(describe(bare.entries), describe(expected));
    EXPECT_EQ(bareText.find("\r\n注释: "), std::string::npos);
    EXPECT_EQ(bareText.find("Zone.Identifier"), std::string::npos);
}

// With -ve a volume's listing ends with what its end record says; the entries read the same.
TEST_P(ListingRoundTrip, VolumeEndLineReadsBack) {
    const RoundTripCase& c = GetParam();
    const std::string name = "archive.rar";
    for (const bool more : {true, false}) {
        SCOPED_TRACE(more ? "more volumes" : "last volume");
        Archive archive = archiveOf(c.shape, c.selfExtracting, name);
        archive.moreVolumes = c.shape.volume && more;
        TempDir dir;
        ASSERT_TRUE(rar_writer::saveFile((dir.path() / name).string(), rar_writer::write(archive)));
        const Listing plain = readListing(listIn(dir, name), name);
        const std::string text = listIn(dir, name, true);
        const Listing got = readListing(text, name);
        EXPECT_EQ(got.failure, rr::archiver::ListingFailure::kNone) << text;
        EXPECT_EQ(describe(got.entries), describe(plain.entries));
        EXPECT_EQ(got.volumeNumber, plain.volumeNumber);
        if (c.shape.volume) {
            EXPECT_EQ(got.moreVolumes, more);
        } else {
            EXPECT_FALSE(got.moreVolumes);
        }
    }
}

std::vector<RoundTripCase> allCases() {
    std::vector<RoundTripCase> cases;
    for (const Shape& shape : kShapes) {
        for (bool selfExtracting : {false, true}) {
            cases.push_back({shape, selfExtracting});
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Archives, ListingRoundTrip, testing::ValuesIn(allCases()),
                         [](const auto& info) {
                             return std::string(info.param.shape.what) +
                                    (info.param.selfExtracting ? "_sfx" : "");
                         });

// A packed size wider than its column. The writer stores none of those bytes, so the archive
// ends early after this entry and myrar says it is damaged, but lists it all the same.
TEST(ListingRoundTrip, PackedSizeWiderThanItsColumn) {
    Archive archive;
    archive.items = {file("first.txt", "1")};
    Item big = file(u8"大文件.iso", "0123456789");
    big.declaredSize = 5000000000ULL;
    big.declaredPacked = 123456789012ULL;
    archive.items.push_back(big);
    TempDir dir;
    ASSERT_TRUE(
        rar_writer::saveFile((dir.path() / "big.rar").string(), rar_writer::write(archive)));
    const Listing got = readListing(listIn(dir, "big.rar"), "big.rar");
    std::vector<ListedEntry> expected = {expectedEntry(archive.items[0]),
                                         expectedEntry(archive.items[1])};
    EXPECT_EQ(describe(got.entries), describe(expected));
}

TEST(ListingRoundTrip, EmptyArchiveOfEveryKind) {
    for (const Shape& shape : kShapes) {
        for (bool selfExtracting : {false, true}) {
            SCOPED_TRACE(std::string(shape.what) + (selfExtracting ? " sfx" : ""));
            Archive archive = archiveOf(shape, selfExtracting, "empty.rar");
            archive.items.clear();
            TempDir dir;
            ASSERT_TRUE(rar_writer::saveFile((dir.path() / "empty.rar").string(),
                                             rar_writer::write(archive)));
            const Listing got = readListing(listIn(dir, "empty.rar"), "empty.rar");
            EXPECT_EQ(got.result(), rr::archiver::kNoEntries);
            EXPECT_EQ(got.failure, rr::archiver::ListingFailure::kNone);
            EXPECT_EQ(got.isSolid, shape.solid);
            EXPECT_EQ(got.isVolume, shape.volume);
            EXPECT_EQ(got.isSelfExtracting, selfExtracting);
        }
    }
}

// How a comment may try to end the listing before its own and begin another: the end of a
// listing, an end line under a guessed key, and a whole listing of the archive named.
std::string boundaryImitation(Format format, const std::string& endOf,
                              const std::string& listingOf) {
    const std::string forgedEnd = u8"\r\n列出结束 0000000000000000 0\r\n";
    return commentText(format, kSeparator + "\r\n    1                1        1 100%\r\n" +
                                   forgedEnd + u8"列出结束 " + endOf + " 0\r\n") +
           imitatedListing(format, listingOf);
}

// Archives listed in one run come apart again exactly as each lists alone, whatever their
// comments imitate at the boundaries; cut off anywhere, the run's output gives whole listings
// of the archives before the cut and nothing of the one it cut.
TEST(ListingRoundTrip, EachArchiveOfOneRunReadsBackAsListedAlone) {
    const std::string key = "5f3a9c0d7e1b4a2f8c6d0e9b1a7f3c5d";
    const std::vector<std::string> names = {"a.rar",       "fake.rar", "b.rar",
                                            "missing.rar", "c.rar",    "empty.rar"};
    TempDir dir;
    Archive a = archiveOf(kShapes[0], false, "a.rar");
    a.comment = boundaryImitation(Format::Rar4, "a.rar", "b.rar");
    Archive b = archiveOf(kShapes[4], true, "b.rar");
    b.comment = boundaryImitation(Format::Rar5, "a.rar", "a.rar");
    Archive c = archiveOf(kShapes[3], false, "c.rar");
    c.comment = boundaryImitation(Format::Rar4, "b.rar", "missing.rar");
    Archive empty = archiveOf(kShapes[0], false, "empty.rar");
    empty.items.clear();
    for (const auto& [name, archive] : {std::pair<std::string, const Archive&>{"a.rar", a},
                                        {"b.rar", b},
                                        {"c.rar", c},
                                        {"empty.rar", empty}}) {
        ASSERT_TRUE(rar_writer::saveFile((dir.path() / name).string(), rar_writer::write(archive)));
    }
    ASSERT_TRUE(rar_writer::saveFile((dir.path() / "fake.rar").string(), {'M', 'Z', 1, 2}));

    const std::filesystem::path old = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    myrar::CommandOutput run;
    myrar::ListingOptions options;
    options.volumeEnd = true;
    options.extraLines = false;
    myrar::listEach(names, kPassword, key, run, options);
    std::vector<std::string> alone;
    std::vector<int> codes;
    for (const std::string& name : names) {
        myrar::CommandOutput one;
        codes.push_back(myrar::listArchive(name, kPassword, one, options));
        alone.push_back(one.out);
    }
    std::filesystem::current_path(old);

    const std::vector<rr::archiver::ToldArchive> told =
        rr::archiver::splitRunOutput(run.out, key, names.size());
    ASSERT_EQ(told.size(), names.size()) << run.out;
    for (std::size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(told[i].listing, alone[i]);
        EXPECT_EQ(told[i].exitCode, static_cast<std::uint32_t>(codes[i]));
    }
    const auto entriesOf = [&](std::size_t i) {
        return describe(rr::archiver::listingOf(told[i], names[i]).entries);
    };
    std::vector<ListedEntry> expectedA;
    for (const Item& it : a.items) {
        expectedA.push_back(expectedEntry(it));
    }
    EXPECT_EQ(entriesOf(0), describe(expectedA));
    EXPECT_EQ(rr::archiver::listingOf(told[1], names[1]).failure,
              rr::archiver::ListingFailure::kNotArchive);
    EXPECT_EQ(rr::archiver::listingOf(told[2], names[2]).result(),
              static_cast<int>(b.items.size()));
    EXPECT_EQ(rr::archiver::listingOf(told[3], names[3]).failure,
              rr::archiver::ListingFailure::kCannotOpen);
    EXPECT_EQ(rr::archiver::listingOf(told[4], names[4]).moreVolumes, true);
    EXPECT_EQ(rr::archiver::listingOf(told[5], names[5]).result(), rr::archiver::kNoEntries);

    // A run ended early: the archives whose end line stands whole, and nothing more.
    std::vector<std::size_t> endOf;
    for (std::size_t i = 0; i < told.size(); ++i) {
        endOf.push_back(i + 1 < told.size()
                            ? static_cast<std::size_t>(told[i + 1].listing.data() - run.out.data())
                            : run.out.size());
    }
    std::vector<std::size_t> cuts;
    for (std::size_t cut = 0; cut <= run.out.size(); cut += 89) {
        cuts.push_back(cut);
    }
    for (std::size_t end : endOf) {
        cuts.insert(cuts.end(), {end - 1, end});
    }
    for (std::size_t cut : cuts) {
        const std::vector<rr::archiver::ToldArchive> part =
            rr::archiver::splitRunOutput(std::string_view(run.out).substr(0, cut), key, 6);
        const auto whole = static_cast<std::size_t>(
            std::count_if(endOf.begin(), endOf.end(), [&](std::size_t end) { return end <= cut; }));
        ASSERT_EQ(part.size(), whole) << "cut at " << cut;
        for (std::size_t i = 0; i < part.size(); ++i) {
            ASSERT_EQ(part[i].listing, told[i].listing) << "cut at " << cut;
        }
    }
    // Asked for fewer, or under another key, it tells of no more.
    EXPECT_EQ(rr::archiver::splitRunOutput(run.out, key, 2).size(), 2u);
    EXPECT_TRUE(rr::archiver::splitRunOutput(run.out, "1111111111111111", 6).empty());
}

} // namespace
