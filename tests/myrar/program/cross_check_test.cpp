// The names myrar lists, against two independent readers run as programs over the shared
// samples: libarchive's bsdtar (one volume at a time) and Python's rarfile (which joins a
// volume set from its first volume, so it is asked only about archives that are no volumes).
// Names are compared as myrar shows them: in code page 936, so what that code page lacks is
// "?" on both sides.
#include "myrar/format/archive_reader.h"
#include "myrar/program/listing_lines.h"
#include "myrar/text/text_codec.h"
#include "tests/support/archive_fixtures.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>

namespace {

const std::string kSamples = RR_SAMPLES_DIR;
const char kRarfileLister[] = "/usr/bin/python3";

// Where a reader's names are not the archive's, and why (worked out from the format).
struct KnownDifference {
    const char* reader;
    const char* file;
    const char* why;
};
const KnownDifference kKnownDifferences[] = {
    {"rarfile", "read_format_rar5_extra_field_version.rar",
     "two entries store the name bin/2to3, one of them with a file version record of 1; rarfile "
     "shows the stored name twice, myrar adds the version as \";1\" the way archivers list "
     "file versions, so the two stay apart"},
    {"bsdtar", "read_format_rar5_zip_in_rar.rar",
     "the archive stores payload/inner.zip, payload/real_after.txt and payload; bsdtar takes "
     "the file for the zip held inside it and lists that zip's names instead"},
};

const char* knownDifference(const std::string& reader, const std::string& file) {
    for (const KnownDifference& d : kKnownDifferences) {
        if (reader == d.reader && file == d.file) {
            return d.why;
        }
    }
    return nullptr;
}

std::string run(const std::string& command, int& status) {
    std::FILE* p = popen(command.c_str(), "r");
    std::string out;
    if (!p) {
        status = -1;
        return out;
    }
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) {
        out.append(buf, n);
    }
    status = pclose(p);
    return out;
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::stringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        out.push_back(line);
    }
    return out;
}

// A UTF-8 name as myrar would show it: through code page 936, "/" between folders.
std::string asShown(const std::string& utf8) {
    std::string shown = myrar::wideToCp936(myrar::withoutSurrogates(myrar::utf8ToWide(utf8)));
    std::string back = myrar::wideToUtf8(myrar::cp936ToWide(shown));
    for (char& c : back) {
        if (c == '\\') {
            c = '/';
        }
    }
    return back;
}

struct Listed {
    bool read = false;
    bool volume = false;
    std::vector<std::string> names;
};

// The names of the file and folder entries myrar lists, as asShown gives them.
Listed myrarNames(const std::string& path, const std::optional<std::string>& password) {
    Listed listed;
    myrar::FileSource source;
    myrar::ArchiveReader reader;
    if (!source.open(path) ||
        reader.open(source, password.value_or("qk5913")) != myrar::Status::Ok) {
        return listed;
    }
    listed.read = true;
    listed.volume = reader.info().volume;
    myrar::Entry e;
    while (reader.next(e) == myrar::Status::Ok) {
        if (e.kind == myrar::EntryKind::File || e.kind == myrar::EntryKind::Directory) {
            listed.names.push_back(
                asShown(myrar::wideToUtf8(myrar::cp936ToWide(myrar::displayName(e)))));
        }
    }
    return listed;
}

// The names an oracle's command prints, one a line; nothing when it fails or prints none.
std::optional<std::vector<std::string>> namesPrintedBy(const std::string& command) {
    int status = 0;
    std::string out = run(command + " 2>/dev/null", status);
    if (status != 0 || out.empty()) {
        return std::nullopt;
    }
    std::vector<std::string> names;
    for (const std::string& n : lines(out)) {
        names.push_back(asShown(n));
    }
    return names;
}

std::optional<std::vector<std::string>> bsdtarNames(const std::string& path) {
    return namesPrintedBy("LC_ALL=C.UTF-8 bsdtar -tf '" + path + "'");
}

std::optional<std::vector<std::string>> rarfileNames(const std::string& path,
                                                     const std::optional<std::string>& password) {
    std::string script = "import sys, rarfile\n"
                         "f = rarfile.RarFile(sys.argv[1])\n"
                         "if len(sys.argv) > 2: f.setpassword(sys.argv[2])\n"
                         "for i in f.infolist(): print(i.filename)\n";
    std::string command = std::string("LC_ALL=C.UTF-8 PYTHONIOENCODING=utf-8 ") + kRarfileLister +
                          " -c '" + script + "' '" + path + "'";
    if (password) {
        command += " '" + *password + "'";
    }
    return namesPrintedBy(command);
}

struct Sample {
    std::string file;
    std::optional<std::string> password;
};

std::vector<Sample> samples() {
    std::vector<Sample> out;
    std::ifstream in(kSamples + "/MANIFEST.tsv");
    std::string line;
    std::getline(in, line); // column titles
    while (std::getline(in, line)) {
        std::stringstream cols(line);
        Sample s;
        std::string password;
        std::getline(cols, s.file, '\t');
        std::getline(cols, password, '\t');
        if (password != "-" && !password.empty()) {
            s.password = password;
        }
        out.push_back(s);
    }
    return out;
}

bool haveBsdtar() {
    return std::system("bsdtar --version >/dev/null 2>&1") == 0;
}

bool haveRarfile() {
    std::string command = std::string(kRarfileLister) + " -c 'import rarfile' >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

TEST(CrossCheck, NamesAgreeWithIndependentReaders) {
    if (!std::filesystem::exists(kSamples + "/MANIFEST.tsv")) {
        GTEST_SKIP() << "shared samples not found at " << kSamples;
    }
    std::map<std::string, bool> readers = {{"bsdtar", haveBsdtar()}, {"rarfile", haveRarfile()}};
    if (!readers["bsdtar"] && !readers["rarfile"]) {
        GTEST_SKIP() << "neither bsdtar (libarchive-tools) nor python3-rarfile is installed";
    }
    for (const auto& [reader, present] : readers) {
        if (!present) {
            std::printf("cross-check: %s is not installed, its comparison is skipped\n",
                        reader.c_str());
        }
    }

    std::map<std::string, int> agreed;
    for (const Sample& s : samples()) {
        SCOPED_TRACE(s.file);
        const std::string path = kSamples + "/" + s.file;
        Listed mine = myrarNames(path, s.password);
        if (!mine.read) {
            continue;
        }
        std::map<std::string, std::optional<std::vector<std::string>>> theirs;
        if (readers["bsdtar"]) {
            theirs["bsdtar"] = bsdtarNames(path);
        }
        if (readers["rarfile"] && !mine.volume) {
            theirs["rarfile"] = rarfileNames(path, s.password);
        }
        for (const auto& [reader, names] : theirs) {
            if (!names) {
                continue; // that reader could not list it
            }
            const char* why = knownDifference(reader, s.file);
            if (*names == mine.names) {
                EXPECT_EQ(why, nullptr) << reader << " now agrees; drop the known difference";
                ++agreed[reader];
            } else if (why) {
                std::printf("cross-check: %s differs on %s: %s\n", reader.c_str(), s.file.c_str(),
                            why);
            } else {
                ADD_FAILURE() << reader << " lists other names";
                for (const std::string& n : mine.names) {
                    std::printf("  myrar:   %s\n", n.c_str());
                }
                for (const std::string& n : *names) {
                    std::printf("  %s: %s\n", reader.c_str(), n.c_str());
                }
            }
        }
    }
    for (const auto& [reader, count] : agreed) {
        std::printf("cross-check: %s agrees on %d samples\n", reader.c_str(), count);
    }
    EXPECT_GT(agreed["bsdtar"] + agreed["rarfile"], 0);
}

// The test writer's RAR 1.5/2.0 layout read by rarfile: every entry, and the comments kept
// inside the main and file headers where they are stored (packed ones rarfile cannot unpack).
// bsdtar refuses these headers: it takes a header CRC to cover the comment too.
TEST(CrossCheck, OldLayoutFixturesReadTheSameInRarfile) {
    if (!haveRarfile()) {
        GTEST_SKIP() << "python3-rarfile is not installed";
    }
    fixtures::TempDir dir;
    for (unsigned version : {15u, 20u}) {
        SCOPED_TRACE(version);
        std::string path = dir.save("old.rar", fixtures::oldLayout(version));
        std::string script = "import sys, rarfile\n"
                             "f = rarfile.RarFile(sys.argv[1])\n"
                             "print(f.comment is not None)\n"
                             "for i in f.infolist(): print(i.comment is not None)\n";
        int status = 0;
        std::string out =
            run(std::string(kRarfileLister) + " -c '" + script + "' '" + path + "'", status);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(out, version == 15 ? "True\nTrue\nTrue\nFalse\n" : "True\nTrue\nFalse\nFalse\n");
    }
}

} // namespace
