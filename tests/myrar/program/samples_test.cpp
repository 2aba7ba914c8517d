// Every shared real-world sample lists without a crash or a hang, with the names an
// independent reader found, and encrypted-name samples need their password.
#include "myrar/format/archive_reader.h"
#include "myrar/listing_format/exit_codes.h"
#include "myrar/listing_format/listing_format.h"
#include "myrar/program/listing.h"
#include "myrar/text/text_codec.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// Every sample path, and the manifest at MANIFEST.tsv, is read relative to this directory.
const std::string kSamples = RR_SAMPLES_DIR;

// The listing the tool asks for of a volume: with the line its end record gives.
myrar::ListingOptions withVolumeEnd() {
    myrar::ListingOptions options;
    options.volumeEnd = true;
    return options;
}

// Samples where the independent reader's names are not the archive's: one fails its header
// CRCs (that reader does not check them), one holds a zip whose inner names it listed.
const char* const kNamesDiffer[] = {"read_format_rar5_decode_number_out_of_bounds_read.rar",
                                    "read_format_rar5_zip_in_rar.rar"};

// This is a linear search of the two fixed names. A true result makes the first sample test skip
// its exit-code and name checks for that file, though the file is still listed, timed and checked
// for the banner.
bool namesDiffer(const std::string& file) {
    for (const char* f : kNamesDiffer) {
        if (file == f) {
            return true;
        }
    }
    return false;
}

// Holds one manifest row. A "-" column leaves the password or the names empty, and a sample
// without names is only checked for listing quickly with the banner.
struct Sample {
    std::string file;
    std::optional<std::string> password;
    std::optional<std::vector<std::string>> names;
};

// getline drops a trailing empty piece. So "a|b|" gives two pieces, "a||b" gives three with an
// empty middle, and an empty string gives none.
std::vector<std::string> splitAt(const std::string& s, char sep) {
    std::vector<std::string> out;
    std::stringstream in(s);
    std::string piece;
    while (std::getline(in, piece, sep)) {
        out.push_back(piece);
    }
    return out;
}

// The first line is always dropped as titles. Rows with fewer than three tab-separated columns are
// skipped, and any columns past the third are ignored.
std::vector<Sample> manifest() {
    std::vector<Sample> out;
    std::ifstream in(kSamples + "/MANIFEST.tsv");
    std::string line;
    std::getline(in, line); // column titles
    while (std::getline(in, line)) {
        auto cols = splitAt(line, '\t');
        if (cols.size() < 3) {
            continue;
        }
        Sample s{cols[0], std::nullopt, std::nullopt};
        if (cols[1] != "-") {
            s.password = cols[1];
        }
        if (cols[2] != "-") {
            s.names = splitAt(cols[2], '|');
        }
        out.push_back(s);
    }
    return out;
}

// Entry names in UTF-8 with "/" between folders, as the independent reader gives them.
std::vector<std::string> entryNames(const std::string& path,
                                    const std::optional<std::string>& password) {
    // Failing to open the file or the archive returns an empty list, which then differs from a
    // manifest's names.
    std::vector<std::string> names;
    myrar::FileSource source;
    if (!source.open(path)) {
        return names;
    }
    myrar::ArchiveReader reader;
    if (reader.open(source, password) != myrar::Status::Ok) {
        return names;
    }
    myrar::Entry e;
    // The walk stops at the first status other than Ok, so a damaged tail keeps the names read
    // before it.
    while (reader.next(e) == myrar::Status::Ok) {
        // Only files and directories are compared; entries of any other kind are left out.
        if (e.kind != myrar::EntryKind::File && e.kind != myrar::EntryKind::Directory) {
            continue;
        }
        // The decoded Unicode name is preferred, and a name stored only raw is used byte for byte.
        // Backslashes then become "/", so "docs\a.txt" becomes "docs/a.txt".
        std::string n = e.hasUnicodeName ? myrar::wideToUtf8(e.unicodeName) : e.rawName;
        for (char& c : n) {
            if (c == '\\') {
                c = '/';
            }
        }
        names.push_back(n);
    }
    return names;
}

class Samples : public ::testing::Test {
protected:
    // A missing manifest skips every test of this fixture instead of failing.
    void SetUp() override {
        if (!std::filesystem::exists(kSamples + "/MANIFEST.tsv")) {
            GTEST_SKIP() << "shared samples not found at " << kSamples;
        }
    }
};

TEST_F(Samples, EveryOneListsQuicklyWithTheIndependentReadersNames) {
    int withNames = 0;
    for (const Sample& s : manifest()) {
        SCOPED_TRACE(s.file);
        std::string path = kSamples + "/" + s.file;
        auto start = std::chrono::steady_clock::now();
        myrar::CommandOutput out;
        // A sample without a password is listed with a fixed fallback password. entryNames below
        // is given the manifest's optional as it stands.
        int code = myrar::listArchive(path, s.password.value_or("qk5913"), out);
        auto took = std::chrono::steady_clock::now() - start;
        EXPECT_LT(took, std::chrono::seconds(10));
        // compare returns 0 only if the output starts with the whole banner, so even a failing
        // listing must print it.
        EXPECT_EQ(out.out.compare(0, myrar::bannerLines().size(), myrar::bannerLines()), 0);
        if (!s.names || namesDiffer(s.file)) {
            continue;
        }
        ++withNames;
        // Some samples are damaged after their entries: listed, then reported.
        EXPECT_TRUE(code == myrar::kExitOk || code == myrar::kExitDamaged) << out.err;
        EXPECT_EQ(entryNames(path, s.password), *s.names);
    }
    // This guards against a manifest whose rows all lack names, which would otherwise pass without
    // checking anything.
    EXPECT_GT(withNames, 0);
}

TEST_F(Samples, EncryptedNamesNeedTheirPassword) {
    int seen = 0;
    for (const Sample& s : manifest()) {
        // Only samples that have a password and whose file name contains "encrypted_filenames" are
        // checked.
        if (!s.password || s.file.find("encrypted_filenames") == std::string::npos) {
            continue;
        }
        SCOPED_TRACE(s.file);
        ++seen;
        std::string path = kSamples + "/" + s.file;
        myrar::CommandOutput with;
        EXPECT_EQ(myrar::listArchive(path, s.password, with), myrar::kExitOk);
        EXPECT_NE(with.out.find("*a.txt\r\n"), std::string::npos);
        for (const std::optional<std::string>& pw :
             {std::optional<std::string>(), std::optional<std::string>("qk5913")}) {
            myrar::CommandOutput without;
            // Both no password and the fallback password must give the password exit code and
            // leave only the banner on the output.
            EXPECT_EQ(myrar::listArchive(path, pw, without), myrar::kExitPassword);
            EXPECT_EQ(without.out, myrar::bannerLines());
            EXPECT_NE(without.err, "");
        }
    }
    // Requiring at least two keeps the test from passing vacuously when such samples are absent.
    EXPECT_GE(seen, 2);
}

} // namespace

namespace {

// Real sets: every volume but the last says another follows, the last that none does.
TEST(SampleSets, EndRecordsTellTheLastVolume) {
    const std::vector<std::vector<std::string>> sets = {
        {"rar_multivolume_single_file.part1.rar", "rar_multivolume_single_file.part2.rar",
         "rar_multivolume_single_file.part3.rar"},
        {"rar_multivolume_uncompressed_files.part09.rar",
         "rar_multivolume_uncompressed_files.part10.rar"},
    };
    // Only the first volume of the first set is looked for before skipping.
    if (!std::filesystem::exists(kSamples + "/" + sets[0][0])) {
        GTEST_SKIP() << "shared samples not found at " << kSamples;
    }
    for (const auto& set : sets) {
        for (std::size_t i = 0; i < set.size(); ++i) {
            SCOPED_TRACE(set[i]);
            myrar::CommandOutput out;
            EXPECT_EQ(
                myrar::listArchive(kSamples + "/" + set[i], std::nullopt, out, withVolumeEnd()),
                myrar::kExitOk);
            // The last volume of a set expects kLastVolumeLine and each earlier one
            // kMoreVolumesLine. For example, part3 of three expects last, and part09 of part09 and
            // part10 expects more.
            std::string expected =
                std::string(i + 1 == set.size() ? myrar::listing_format::kLastVolumeLine
                                                : myrar::listing_format::kMoreVolumesLine) +
                "\r\n";
            // Stops this case before substr gets a start past the end, which would happen when the
            // output is shorter than the expected line.
            ASSERT_GE(out.out.size(), expected.size());
            EXPECT_EQ(out.out.substr(out.out.size() - expected.size()), expected);
        }
    }
}

} // namespace
