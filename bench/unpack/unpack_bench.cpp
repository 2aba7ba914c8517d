// Unpacks every well-formed sample archive with our decompressors and with `bsdtar -xOf`, in
// alternating rounds of the same run, and prints the throughput of each and their ratio.
// Only archives that both unpack completely (our CRC32 checks pass, bsdtar writes every byte)
// are counted.
#include "myrar/checksum/crc32.h"
#include "myrar/unpack/unpack.h"
#include "tests/support/sample_walker.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using myrar::crc32;
using myrar::Crc32;
using myrar::Status;
using namespace myrar::unpack;
using Clock = std::chrono::steady_clock;

namespace {

struct Sample {
    fs::path path;
    std::vector<std::uint8_t> bytes;
    sample_walker::Archive archive;
    std::uint64_t unpacked = 0;
};

std::vector<std::uint8_t> readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Unpacks every entry; false unless each reproduces its CRC32. Adds the bytes made to `total`.
bool unpackAll(const Sample& s, std::uint64_t& total) {
    // One solid state serves the whole archive and is handed to each entry in archive order, so
    // the entries share decoder state across the loop.
    SolidState state;
    for (const sample_walker::Entry& e : s.archive.entries) {
        // Directories, service entries and entries with no packed data have nothing to decompress.
        if (e.directory || e.service || e.packedSize == 0) {
            continue;
        }
        // Stored entries are counted at their size without being decoded or checked.
        if (e.stored) {
            total += e.unpackedSize;
            continue;
        }
        Crc32 crc;
        std::uint64_t made = 0;
        UnpackInput in;
        in.version = e.version;
        in.dictionarySize = e.dictionary;
        in.packed = s.bytes.data() + e.dataOffset;
        in.packedSize = static_cast<std::size_t>(e.packedSize);
        in.unpackedSize = e.unpackedSize;
        in.solid = e.solid;
        Status status = unpack(in, state, [&](const std::uint8_t* d, std::size_t n) {
            crc.update(d, n);
            made += n;
        });
        // An entry counts only if all three hold: an Ok status, exactly the expected byte count,
        // and a matching CRC.
        if (status != Status::Ok || made != e.unpackedSize || crc.value() != e.crc) {
            return false;
        }
        total += made;
    }
    return true;
}

// Runs bsdtar on the archive and counts what it writes; -1 when it fails.
std::int64_t bsdtarBytes(const fs::path& p) {
    // With -O, every entry's data goes to stdout, where it is only counted. Error messages are
    // discarded.
    std::string cmd = "bsdtar -xOf '" + p.string() + "' 2>/dev/null";
    FILE* f = popen(cmd.c_str(), "r");
    if (!f) {
        return -1;
    }
    static char buf[1 << 16];
    std::int64_t n = 0;
    std::size_t got;
    while ((got = fread(buf, 1, sizeof buf, f)) > 0) {
        n += static_cast<std::int64_t>(got);
    }
    // A nonzero exit status also counts as failure, even after bytes were read.
    return pclose(f) == 0 ? n : -1;
}

// An archive passes only if it needs no password and no other volume, carries a CRC on each entry
// for the checks in `unpackAll`, and has at least one compressed entry, so the run times
// decompression rather than copying.
bool usable(const sample_walker::Archive& a) {
    if (a.format == 0 || a.encryptedHeaders || !a.error.empty()) {
        return false;
    }
    bool compressed = false;
    for (const sample_walker::Entry& e : a.entries) {
        if (e.encrypted || e.splitBefore || e.splitAfter || !e.hasCrc) {
            return false;
        }
        if (!e.directory && !e.service && !e.stored && e.packedSize > 0) {
            compressed = true;
        }
        if (e.stored && e.packedSize != e.unpackedSize) {
            return false; // links: bsdtar writes no data for them
        }
    }
    return compressed;
}

} // namespace

int main(int argc, char** argv) {
    // The first argument sets the number of rounds; without one, 20 are run.
    int rounds = argc > 1 ? std::atoi(argv[1]) : 20;
    if (!fs::is_directory(RR_SAMPLES_DIR)) {
        std::printf("no samples at %s\n", RR_SAMPLES_DIR);
        return 1;
    }
    std::vector<Sample> samples;
    for (const auto& de : fs::directory_iterator(RR_SAMPLES_DIR)) {
        Sample s;
        s.path = de.path();
        if (sample_walker::deliberatelyBroken(s.path.filename().string())) {
            continue;
        }
        s.bytes = readAll(s.path);
        s.archive = sample_walker::walk(s.bytes);
        if (!usable(s.archive)) {
            continue;
        }
        std::uint64_t total = 0;
        // A sample is kept only when its output passes its checks and bsdtar writes exactly the
        // same byte count, so both sides are timed on the same work.
        if (!unpackAll(s, total) || bsdtarBytes(s.path) != static_cast<std::int64_t>(total)) {
            continue;
        }
        s.unpacked = total;
        samples.push_back(std::move(s));
    }
    std::uint64_t bytes = 0;
    for (const Sample& s : samples) {
        bytes += s.unpacked;
        auto t0 = Clock::now();
        std::uint64_t total = 0;
        // `total` grows over every round, so the rate printed below covers all rounds. For
        // example, 2 MB per round over 20 rounds in 0.8 s gives 40e6 / 1e6 / 0.8 = 50 MB/s.
        for (int r = 0; r < rounds; ++r) {
            unpackAll(s, total);
        }
        double t = std::chrono::duration<double>(Clock::now() - t0).count();
        std::printf("  %-48s %9llu bytes %8.1f MB/s\n", s.path.filename().string().c_str(),
                    static_cast<unsigned long long>(s.unpacked), double(total) / 1e6 / t);
    }
    double ours = 0, theirs = 0;
    // Each round times our pass and then bsdtar's back to back, so any slow drift in the machine
    // falls on both alike.
    for (int r = 0; r < rounds; ++r) {
        auto t0 = Clock::now();
        for (const Sample& s : samples) {
            std::uint64_t total = 0;
            // Reading the file is part of the work, as it is for bsdtar.
            std::vector<std::uint8_t> again = readAll(s.path);
            (void)again;
            unpackAll(s, total);
        }
        auto t1 = Clock::now();
        for (const Sample& s : samples) {
            bsdtarBytes(s.path);
        }
        auto t2 = Clock::now();
        ours += std::chrono::duration<double>(t1 - t0).count();
        theirs += std::chrono::duration<double>(t2 - t1).count();
    }
    // Both rates divide the same amount, so their ratio reduces to bsdtar's time over ours. For
    // example, 2 s for ours and 3 s for bsdtar gives 1.5.
    double mb = double(bytes) * rounds / 1e6;
    double oursRate = mb / ours, theirsRate = mb / theirs;
    std::printf("%zu archives, %.2f MB unpacked per round, %d rounds\n", samples.size(),
                double(bytes) / 1e6, rounds);
    std::printf("myrar decompressors: %8.1f MB/s\n", oursRate);
    std::printf("bsdtar -xOf:         %8.1f MB/s\n", theirsRate);
    std::printf("ratio (ours / bsdtar): %.2f\n", oursRate / theirsRate);
    // A pipe-separated line giving the measure's name, its value, the threshold and the verdict.
    std::printf("RESULT|unpack throughput, myrar / bsdtar|%.2f|>= 1|%s\n", oursRate / theirsRate,
                oursRate >= theirsRate ? "pass" : "fail");
    return 0;
}
