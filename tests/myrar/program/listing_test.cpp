#include "myrar/checksum/crc32.h"
#include "myrar/listing_format/exit_codes.h"
#include "myrar/listing_format/listing_format.h"
#include "myrar/program/list_each.h"
#include "myrar/program/listing.h"
#include "myrar/program/listing_lines.h"
#include "myrar/program/volume_number_from_name.h"
#include "myrar/program/write_comment.h"
#include "tests/support/archive_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <utility>

namespace {

using fixtures::TempDir;
using rar_writer::Format;

const std::string kGoldenDir = std::string(RR_SOURCE_ROOT) + "/tests/myrar/program/golden/";
const std::string kPassword = fixtures::kToolPassword;

// The listing the tool asks for of a volume: with the line its end record gives.
myrar::ListingOptions withVolumeEnd() {
    myrar::ListingOptions options;
    options.volumeEnd = true;
    return options;
}

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Lists with the tool's own password from inside dir, so the listing shows the bare name.
int listIn(const TempDir& dir, const std::string& name, const std::optional<std::string>& pw,
           myrar::CommandOutput& out) {
    auto old = std::filesystem::current_path();
    std::filesystem::current_path(std::filesystem::path(dir.path(name)).parent_path());
    int code = myrar::listArchive(name, pw, out);
    std::filesystem::current_path(old);
    return code;
}

// Byte-exact listings; MYRAR_WRITE_GOLDEN=1 rewrites the expected files after a deliberate
// change of layout.
TEST(Listing, GoldenListings) {
    TempDir dir;
    bool rewrite = std::getenv("MYRAR_WRITE_GOLDEN") != nullptr;
    for (const fixtures::GoldenCase& c : fixtures::goldenCases()) {
        SCOPED_TRACE(c.archiveName);
        dir.save(c.archiveName, c.archive);
        myrar::CommandOutput out;
        EXPECT_EQ(listIn(dir, c.archiveName, kPassword, out), myrar::kExitOk);
        EXPECT_EQ(out.err, "");
        std::string golden = kGoldenDir + c.archiveName + ".txt";
        if (rewrite) {
            std::ofstream(golden, std::ios::binary) << out.out;
        }
        EXPECT_EQ(out.out, readAll(golden));
    }
}

TEST(Listing, WriterArchivesReadTheSameInAnIndependentReader) {
    if (std::system("bsdtar --version >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "bsdtar (libarchive-tools) is not installed";
    }
    TempDir dir;
    struct Case {
        const char* name;
        rar_writer::Archive archive;
        std::string expected; // bsdtar -tf output, UTF-8
    } cases[] = {
        {"mixed.rar", fixtures::mixedRar4(),
         u8"setup.exe\n文档\n文档/说明 书.txt\n子目录/内部.dat\nsecret.bin\nrun.sh\n"},
        {"wide.rar", fixtures::wideRar5(), u8"大文件.iso\nemoji 😀 ä ǅ.txt\nnotes.txt\n空目录\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = dir.save(c.name, c.archive);
        std::string cmd = "LC_ALL=C.UTF-8 bsdtar -tf '" + path + "' 2>/dev/null";
        std::FILE* p = popen(cmd.c_str(), "r");
        ASSERT_NE(p, nullptr);
        std::string got;
        char buf[4096];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) {
            got.append(buf, n);
        }
        pclose(p);
        // bsdtar cannot read the Unicode form of a plain code-page name; compare the rest.
        if (got.size() > c.expected.size()) {
            got.resize(c.expected.size());
        }
        EXPECT_EQ(got, c.expected);
    }
}

TEST(Listing, HeaderPasswordMissingOrWrongLeavesOnlyTheBanner) {
    TempDir dir;
    for (Format f : {Format::Rar4, Format::Rar5}) {
        dir.save("other.rar", fixtures::encryptedHeaders(f, "other password"));
        for (const std::optional<std::string>& pw :
             {std::optional<std::string>(kPassword), std::optional<std::string>()}) {
            myrar::CommandOutput out;
            EXPECT_EQ(listIn(dir, "other.rar", pw, out), myrar::kExitPassword);
            EXPECT_EQ(out.out, myrar::bannerLines());
            EXPECT_NE(out.err, "");
        }
        myrar::CommandOutput out;
        EXPECT_EQ(listIn(dir, "other.rar", std::string("other password"), out), myrar::kExitOk);
        EXPECT_NE(out.out.find("\\"), std::string::npos);
    }
}

// With -ve a volume's listing ends with what its end record says, the one thing that tells a
// last volume from one that happens to end at a file's end; without it the layout is as ever.
TEST(Listing, VolumeEndLineTellsWhetherAnotherVolumeFollows) {
    TempDir dir;
    for (Format f : {Format::Rar4, Format::Rar5}) {
        for (bool more : {true, false}) {
            for (bool headerPassword : {false, true}) {
                SCOPED_TRACE(std::to_string(static_cast<int>(f)) + (more ? " more" : " last") +
                             (headerPassword ? " encrypted headers" : ""));
                rar_writer::Archive a;
                a.format = f;
                a.volume = true;
                a.firstVolume = true;
                a.moreVolumes = more;
                if (headerPassword) {
                    a.headerPassword = kPassword;
                }
                rar_writer::Item item;
                item.name = "setup.exe";
                item.data = "whole";
                a.items.push_back(item);
                std::string path = dir.save("v.rar", a);
                myrar::CommandOutput plain;
                myrar::CommandOutput told;
                ASSERT_EQ(myrar::listArchive(path, kPassword, plain), myrar::kExitOk);
                ASSERT_EQ(myrar::listArchive(path, kPassword, told, withVolumeEnd()),
                          myrar::kExitOk);
                EXPECT_EQ(told.out, plain.out +
                                        std::string(more ? myrar::listing_format::kMoreVolumesLine
                                                         : myrar::listing_format::kLastVolumeLine) +
                                        "\r\n");
                EXPECT_NE(plain.out.find("卷 1\r\n"), std::string::npos);
            }
        }
    }
    // Not a volume, or a volume without an end record: no line.
    rar_writer::Archive single;
    rar_writer::Item item;
    item.name = "a.txt";
    single.items.push_back(item);
    rar_writer::Archive untold = single;
    untold.volume = true;
    untold.endBlock = false;
    for (const rar_writer::Archive& a : {single, untold}) {
        std::string path = dir.save("n.rar", a);
        myrar::CommandOutput plain;
        myrar::CommandOutput told;
        myrar::listArchive(path, kPassword, plain);
        myrar::listArchive(path, kPassword, told, withVolumeEnd());
        EXPECT_EQ(told.out, plain.out);
    }
}

// A long listing goes out in bounded pieces, and they add up to the very same bytes.
TEST(Listing, LongListingSpillsInBoundedPiecesWithTheSameBytes) {
    TempDir dir;
    for (Format format : {Format::Rar4, Format::Rar5}) {
        rar_writer::Archive many;
        many.format = format;
        many.comment = "a comment above the entries";
        for (int i = 0; i < 5000; ++i) {
            rar_writer::Item item;
            item.name = "folder/entry " + std::to_string(i) + ".dat";
            item.data = "x";
            many.items.push_back(item);
        }
        dir.save("many.rar", many);

        myrar::CommandOutput whole;
        ASSERT_EQ(listIn(dir, "many.rar", std::nullopt, whole), myrar::kExitOk);
        myrar::CommandOutput pieces;
        std::string spilled;
        std::size_t largest = 0;
        pieces.spill = [&](const std::string& piece) {
            spilled += piece;
            largest = std::max(largest, piece.size());
        };
        ASSERT_EQ(listIn(dir, "many.rar", std::nullopt, pieces), myrar::kExitOk);

        EXPECT_EQ(spilled + pieces.out, whole.out);
        EXPECT_GT(spilled.size(), whole.out.size() / 2) << "most of it went out early";
        EXPECT_LT(largest, std::size_t{80} << 10);
        EXPECT_LT(pieces.out.size(), std::size_t{80} << 10);
    }
}

// Comments packed a thousandfold: the listing stops at its cap with an exit code of its own,
// handed over in pieces all along; without extra lines the same archive lists whole and small.
TEST(Listing, ExpandingCommentsStopAtTheCapOrAreLeftOut) {
    TempDir dir;
    constexpr int kEntries = 600; // 75 MiB of comment lines from some 80 KiB of archive
    const std::string path = dir.save("expanding.rar", fixtures::expandingComments(kEntries));
    myrar::CommandOutput out;
    std::size_t spilled = 0;
    std::size_t largest = 0;
    out.spill = [&](const std::string& piece) {
        spilled += piece.size();
        largest = std::max(largest, piece.size());
    };
    EXPECT_EQ(myrar::listArchive(path, kPassword, out), myrar::kExitTooLarge);
    const std::size_t cap = myrar::listing_format::kMaxListingBytes;
    EXPECT_LE(spilled + out.out.size(), cap);
    EXPECT_GT(spilled + out.out.size(), cap - (std::size_t{256} << 10)) << "listed up to the cap";
    EXPECT_LT(std::max(largest, out.out.size()), std::size_t{256} << 10);
    EXPECT_NE(out.err.find("过大"), std::string::npos) << out.err;

    myrar::ListingOptions bare;
    bare.extraLines = false;
    myrar::CommandOutput small;
    EXPECT_EQ(myrar::listArchive(path, kPassword, small, bare), myrar::kExitOk);
    EXPECT_LT(small.out.size(), std::size_t{kEntries} * 100);
    EXPECT_EQ(small.out.find(std::string(myrar::listing_format::kFileCommentPrefix)),
              std::string::npos);
    EXPECT_NE(small.out.find(" file599.txt\r\n"), std::string::npos);
}

// Nothing an archive names can end a line of the listing or steer a console: every byte below
// 0x20 in names, stream names and comments shows as "?".
TEST(Listing, ControlBytesFromTheArchiveShowAsQuestionMarks) {
    TempDir dir;
    for (Format format : {Format::Rar4, Format::Rar5}) {
        rar_writer::Archive a;
        a.format = format;
        a.comment = "tab\there, lone CR\rhere\r\nnext line \x1b[0m";
        rar_writer::Item forged;
        forged.name = "a.exe\r\n             x\n setup.exe";
        forged.data = "x";
        forged.fileComment = "bell\x07";
        forged.streamName = "stream\r\nname";
        a.items.push_back(forged);
        dir.save("control.rar", a);
        myrar::CommandOutput out;
        ASSERT_EQ(listIn(dir, "control.rar", kPassword, out), myrar::kExitOk);
        for (const std::string& line :
             {std::string("\r\ntab?here, lone CR?here\r\nnext line ?[0m\r\n"),
              std::string("\r\n a.exe??             x? setup.exe\r\n"),
              std::string("\r\n注释: bell?\r\n"), std::string("\r\n stream??name\r\n")}) {
            EXPECT_NE(out.out.find(line), std::string::npos) << line << out.out;
        }
        std::string rest = out.out;
        for (std::size_t end; (end = rest.find("\r\n")) != std::string::npos;) {
            rest.erase(end, 2);
        }
        EXPECT_EQ(std::count_if(rest.begin(), rest.end(),
                                [](char c) { return static_cast<unsigned char>(c) < 0x20; }),
                  0);
    }
}

TEST(Listing, NotAnArchiveAndMissingFile) {
    TempDir dir;
    rar_writer::saveFile(dir.path("fake.rar"), {'M', 'Z', 0, 1, 2, 3, 4, 5, 6, 7, 8});
    myrar::CommandOutput out;
    EXPECT_EQ(listIn(dir, "fake.rar", kPassword, out), myrar::kExitNotArchive);
    EXPECT_EQ(out.out, myrar::bannerLines() + "\r\nfake.rar 不是 RAR 压缩包");

    myrar::CommandOutput missing;
    EXPECT_EQ(listIn(dir, "nothing.rar", kPassword, missing), myrar::kExitCannotOpen);
    EXPECT_EQ(missing.out, myrar::bannerLines());
    EXPECT_NE(missing.err, "");
}

// Several archives in one run: each exactly as listed alone, closed by its end line when
// there is a key; the cap is the run's, and the archive that reaches it has no end line.
TEST(Listing, EachArchiveOfARunListsAsAloneAndEndsWithItsCode) {
    TempDir dir;
    dir.save("mixed.rar", fixtures::mixedRar4());
    dir.save("wide.rar", fixtures::wideRar5());
    rar_writer::saveFile(dir.path("fake.rar"), {'M', 'Z', 0, 1, 2, 3});
    const std::vector<std::string> archives = {dir.path("mixed.rar"), dir.path("fake.rar"),
                                               dir.path("missing.rar"), dir.path("wide.rar")};
    const std::string key = "0123456789abcdefABCDEF";
    myrar::ListingOptions options;
    options.volumeEnd = true;
    options.extraLines = false;

    std::string alone;
    std::string keyed;
    std::vector<int> codes;
    for (const std::string& archive : archives) {
        myrar::CommandOutput one;
        codes.push_back(myrar::listArchive(archive, kPassword, one, options));
        alone += one.out;
        keyed += one.out + "\r\n列出结束 " + key + " " + std::to_string(codes.back()) + "\r\n";
    }
    EXPECT_EQ(codes, (std::vector<int>{myrar::kExitOk, myrar::kExitNotArchive,
                                       myrar::kExitCannotOpen, myrar::kExitOk}));

    myrar::CommandOutput plain;
    EXPECT_EQ(myrar::listEach(archives, kPassword, "", plain, options), myrar::kExitNotArchive);
    EXPECT_EQ(plain.out, alone);

    myrar::CommandOutput run;
    std::vector<std::string> pieces;
    run.spill = [&](const std::string& piece) { pieces.push_back(piece); };
    EXPECT_EQ(myrar::listEach(archives, kPassword, key, run, options), myrar::kExitNotArchive);
    std::string handed;
    for (const std::string& piece : pieces) {
        handed += piece;
    }
    EXPECT_EQ(handed + run.out, keyed);
    ASSERT_EQ(pieces.size(), archives.size()) << "each archive handed over as it ends";
    const std::string firstEnd = "\r\n列出结束 " + key + " 0\r\n";
    EXPECT_EQ(pieces[0].substr(pieces[0].size() - firstEnd.size()), firstEnd);

    // A cap that the third archive's end line would pass: two archives told, then nothing.
    const std::string thirdEnd = "\r\n列出结束 " + key + " 1\r\n";
    const std::size_t third = keyed.find(thirdEnd);
    ASSERT_NE(third, std::string::npos);
    myrar::ListingOptions capped = options;
    capped.maxBytes = third + thirdEnd.size() - 1;
    myrar::CommandOutput cut;
    EXPECT_EQ(myrar::listEach(archives, kPassword, key, cut, capped), myrar::kExitTooLarge);
    EXPECT_EQ(cut.out, keyed.substr(0, third));
    EXPECT_LE(cut.out.size(), capped.maxBytes);
}

TEST(Listing, DamagedHeaderEndsTheListingWithAMessage) {
    TempDir dir;
    std::vector<std::uint8_t> bytes = rar_writer::write(fixtures::mixedRar4());
    bytes[bytes.size() - 3] ^= 0xFF; // inside the end block
    rar_writer::saveFile(dir.path("bad.rar"), bytes);
    myrar::CommandOutput out;
    EXPECT_EQ(listIn(dir, "bad.rar", kPassword, out), myrar::kExitDamaged);
    EXPECT_NE(out.out.find(" setup.exe\r\n"), std::string::npos);
    EXPECT_NE(out.err.find("损坏"), std::string::npos);
}

// cw with a fake system: files in a map, a console that answers as told.
struct FakeTarget {
    static inline std::map<std::string, std::string> files;
    static inline bool answer = false;
    static inline int asked = 0;
    static bool exists(const std::string& p) { return files.count(p) != 0; }
    static bool confirm(const std::string&) {
        ++asked;
        return answer;
    }
    static bool write(const std::string& p, const std::string& b) {
        files[p] = b;
        return true;
    }
    static myrar::CommentTarget target() { return {exists, confirm, write}; }
};

TEST(CommentCommand, WritesTheStoredBytesExactly) {
    TempDir dir;
    rar_writer::Archive a = fixtures::mixedRar4();
    a.comment = "line one\r\n\x1A tail\r\n";
    std::string path = dir.save("c.rar", a);
    FakeTarget::files.clear();
    myrar::CommandOutput out;
    EXPECT_EQ(myrar::writeComment(path, "out.txt", kPassword, FakeTarget::target(), out),
              myrar::kExitOk);
    EXPECT_EQ(FakeTarget::files["out.txt"], a.comment);

    // Listed, the comment stops at its Ctrl-Z.
    myrar::CommandOutput listed;
    listIn(dir, "c.rar", kPassword, listed);
    EXPECT_EQ(listed.out.substr(myrar::bannerLines().size(), 14), "\r\nline one\r\n\r\n");
}

TEST(CommentCommand, NoCommentWritesNoFile) {
    TempDir dir;
    rar_writer::Archive a = fixtures::sfxRar5();
    std::string path = dir.save("n.rar", a);
    FakeTarget::files.clear();
    myrar::CommandOutput out;
    EXPECT_EQ(myrar::writeComment(path, "out.txt", kPassword, FakeTarget::target(), out),
              myrar::kExitOk);
    EXPECT_TRUE(FakeTarget::files.empty());
    EXPECT_NE(out.out.find("没有备注"), std::string::npos);
}

TEST(CommentCommand, ExistingFileIsKeptUnlessConfirmedAndBadDestinationsRefused) {
    TempDir dir;
    std::string path = dir.save("c.rar", fixtures::wideRar5());
    FakeTarget::files = {{"out.txt", "old"}};
    FakeTarget::answer = false;
    FakeTarget::asked = 0;
    myrar::CommandOutput out;
    EXPECT_EQ(myrar::writeComment(path, "out.txt", kPassword, FakeTarget::target(), out),
              myrar::kExitCannotWrite);
    EXPECT_EQ(FakeTarget::files["out.txt"], "old");
    EXPECT_EQ(FakeTarget::asked, 1);
    FakeTarget::answer = true;
    myrar::CommandOutput again;
    EXPECT_EQ(myrar::writeComment(path, "out.txt", kPassword, FakeTarget::target(), again),
              myrar::kExitOk);
    EXPECT_EQ(FakeTarget::files["out.txt"], fixtures::wideRar5().comment);

    for (const char* dest : {"", "*.txt"}) {
        myrar::CommandOutput bad;
        EXPECT_EQ(myrar::writeComment(path, dest, kPassword, FakeTarget::target(), bad),
                  myrar::kExitUsage);
        EXPECT_NE(bad.err.find("需要目的地文件名称"), std::string::npos);
    }
}

TEST(Listing, DictionaryLettersBeyondTheOldRange) {
    EXPECT_EQ(myrar::dictionaryLetter(64 * 1024), 'a');
    EXPECT_EQ(myrar::dictionaryLetter(4096 * 1024), 'g');
    EXPECT_EQ(myrar::dictionaryLetter(8192 * 1024), 'h');
    EXPECT_EQ(myrar::dictionaryLetter(5 * 1024 * 1024), 'h'); // rounded up
    EXPECT_EQ(myrar::dictionaryLetter(std::uint64_t(4) << 30), 'q');
}

// A volume whose headers do not give its number takes it from its name for the totals line. A
// name of either naming gives it, any other name none, and a part number of any length a
// bounded one, never a failure.
TEST(Listing, VolumeNumberFromName) {
    const std::pair<std::string, std::uint64_t> cases[] = {
        {"x.part3.rar", 3},
        {"dir\\x.PART012.rar", 12},
        {"x.rar", 0},
        {"x.r00", 2},
        {"x.R01", 3},
        {"x.r1", 0},
        {"x.part.rar", 0},
        {"part3.rar", 0},
        {"x.vol3.rar", 0},
        {"no extension", 0},
        {"x.part1234567890123456789012345.rar", 123456789},
    };
    for (const auto& [name, number] : cases) {
        EXPECT_EQ(myrar::volumeNumberFromName(name), number) << name;
    }
}

// RAR 5.0 stores a NUL after the comment, and pads it to the cipher's block in an archive
// whose headers are encrypted: the comment written out is the text alone.
TEST(CommentCommand, Rar5CommentIsItsTextWithoutTerminatorOrPadding) {
    TempDir dir;
    for (bool encryptedHeaders : {false, true}) {
        SCOPED_TRACE(encryptedHeaders);
        rar_writer::Archive a = fixtures::terminatedComment5(encryptedHeaders);
        std::string path = dir.save("c5.rar", a);
        FakeTarget::files.clear();
        myrar::CommandOutput out;
        EXPECT_EQ(myrar::writeComment(path, "out.txt", kPassword, FakeTarget::target(), out),
                  myrar::kExitOk);
        EXPECT_EQ(FakeTarget::files["out.txt"], a.comment);
    }
}

// RAR 1.5/2.0 archives keep their comment inside the main header; cw writes it as stored.
TEST(CommentCommand, OldArchiveCommentInTheMainHeaderIsWrittenOut) {
    TempDir dir;
    for (unsigned version : {15u, 20u}) {
        rar_writer::Archive a = fixtures::oldLayout(version);
        std::string path = dir.save("old.rar", a);
        FakeTarget::files.clear();
        myrar::CommandOutput out;
        EXPECT_EQ(myrar::writeComment(path, "out.txt", kPassword, FakeTarget::target(), out),
                  myrar::kExitOk);
        EXPECT_EQ(FakeTarget::files["out.txt"], a.comment) << version;
    }
}

rar_writer::Archive manyEncryptedComments(int count) {
    rar_writer::Archive a;
    a.format = Format::Rar5;
    for (int i = 0; i < count; ++i) {
        rar_writer::Item it;
        it.name = "file" + std::to_string(i) + ".txt";
        it.data = "x";
        it.fileComment = "comment " + std::to_string(i);
        it.fileCommentPassword = kPassword;
        a.items.push_back(it);
    }
    return a;
}

// Each comment's key would take tens of thousands of hash rounds; the same password and salt
// are derived once, so an archive of many encrypted comments lists in seconds.
TEST(Listing, ManyEncryptedCommentsListInSeconds) {
    TempDir dir;
    const int kComments = 2000;
    dir.save("many.rar", manyEncryptedComments(kComments));
    auto start = std::chrono::steady_clock::now();
    myrar::CommandOutput out;
    EXPECT_EQ(listIn(dir, "many.rar", kPassword, out), myrar::kExitOk);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_NE(out.out.find("\r\n注释: comment 1999\r\n\r\n"), std::string::npos);
    EXPECT_EQ(out.err, "");
}

// Keys cost an archive a few seconds at most: a header that asks for the format's most rounds
// is unsupported at once, and headers each under a salt of their own are listed only until the
// archive's budget for keys is spent.
TEST(Listing, KeysPastTheArchivesBudgetAreUnsupported) {
    TempDir dir;
    std::vector<std::uint8_t> bytes =
        rar_writer::write(fixtures::encryptedHeaders(Format::Rar5, kPassword));
    // The encryption header after the signature: CRC, size, type, flags, version, flags, then
    // the rounds' logarithm; its CRC covers all after itself.
    constexpr std::size_t kHeader = 8;
    constexpr std::size_t kRounds = kHeader + 4 + 1 + 4;
    ASSERT_EQ(bytes[kHeader + 4 + 1], 4) << "an encryption header";
    bytes[kRounds] = 24;
    const std::size_t size = bytes[kHeader + 4];
    const std::uint32_t crc = myrar::crc32(0, bytes.data() + kHeader + 4, 1 + size);
    for (int i = 0; i < 4; ++i) {
        bytes[kHeader + i] = static_cast<std::uint8_t>(crc >> (8 * i));
    }
    rar_writer::saveFile(dir.path("rounds.rar"), bytes);
    auto start = std::chrono::steady_clock::now();
    myrar::CommandOutput slow;
    EXPECT_EQ(listIn(dir, "rounds.rar", kPassword, slow), myrar::kExitUnsupported);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));

    rar_writer::Archive salted = fixtures::encryptedHeaders(Format::Rar4, kPassword);
    salted.saltEachHeader = true;
    const rar_writer::Item one = salted.items.front();
    salted.items.assign(150, one);
    dir.save("salted.rar", salted);
    start = std::chrono::steady_clock::now();
    myrar::CommandOutput salty;
    EXPECT_EQ(listIn(dir, "salted.rar", kPassword, salty), myrar::kExitUnsupported);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_NE(salty.err.find("不支持"), std::string::npos) << salty.err;
}

// Every comment failing to decrypt says so only a few times on the error output.
TEST(Listing, RepeatedErrorsAreBounded) {
    TempDir dir;
    dir.save("many.rar", manyEncryptedComments(500));
    myrar::CommandOutput out;
    EXPECT_EQ(listIn(dir, "many.rar", std::string("wrong"), out), myrar::kExitOk);
    EXPECT_NE(out.out.find(" file499.txt\r\n"), std::string::npos);
    EXPECT_EQ(std::count(out.err.begin(), out.err.end(), '\n'), 4) << out.err;
    EXPECT_NE(out.err.find("不再显示"), std::string::npos);
}

// Times past 2^31 seconds, in UTC (the test runs with TZ=UTC).
TEST(Listing, DatesAfter2038) {
    struct Case {
        std::int64_t seconds;
        const char* shown;
    } cases[] = {
        {2147483647, "19-01-38 03:14"},
        {2147483648 + 60, "19-01-38 03:15"},
        {2208988800, "01-01-40 00:00"},
        {4133980799, "31-12-00 23:59"},
        {4102444800 + 86400 * 365, "01-01-01 00:00"}, // 2101
    };
    for (const Case& c : cases) {
        myrar::Entry e;
        e.hasUnixTime = true;
        e.unixTime = c.seconds;
        EXPECT_EQ(myrar::formatTime(e), c.shown) << c.seconds;
    }
}

// Names stored without a Unicode form: UTF-8 from a Unix-type host is shown in code page
// 936, anything else as stored.
TEST(Listing, UnixHostNamesInUtf8AreConverted) {
    TempDir dir;
    dir.save("u.rar", fixtures::unixNames());
    myrar::CommandOutput out;
    EXPECT_EQ(listIn(dir, "u.rar", kPassword, out), myrar::kExitOk);
    for (const std::string& line : {std::string(" 游戏.exe\r\n"), std::string(" emoji ? ?.txt\r\n"),
                                    std::string(" 说明.txt\r\n"), std::string(u8" 窗口.exe\r\n"),
                                    std::string(" plain.sh\r\n")}) {
        EXPECT_NE(out.out.find(line), std::string::npos) << line;
    }
}

} // namespace
