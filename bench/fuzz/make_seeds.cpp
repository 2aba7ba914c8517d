// Writes seed inputs for the fuzz targets from real archives and listings:
//   seeds-unpack15/20/29/50: each unencrypted, compressed entry's packed data (at most
//     kMaxSeedBytes of it) behind the targets' four-byte prefix;
//   seeds-listing: each golden listing behind the archive path its archive line names.
// Usage: make_seeds <samples folder> <golden listings folder> <output folder>
#include "myrar/format/archive_reader.h"
#include "myrar/unpack/unpack.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr std::uint64_t kMaxSeedBytes = 64 * 1024;
// The targets take the unpacked size modulo 2^18; a seed states it below that.
constexpr std::uint64_t kMaxSeedUnpacked = (1u << 18) - 1;
// The archive line of a listing: "压缩包 " in code page 936, then the path.
const std::string kArchiveLinePrefix = "\xD1\xB9\xCB\xF5\xB0\xFC ";

// Only entries whose unpack version falls in one of these families get a seed; main makes one
// output folder per key before any seed is written, since writeFile creates no folders.
const std::map<myrar::unpack::Family, std::string> kFamilyFolder = {
    {myrar::unpack::Family::V15, "seeds-unpack15"},
    {myrar::unpack::Family::V20, "seeds-unpack20"},
    {myrar::unpack::Family::V29, "seeds-unpack29"},
    {myrar::unpack::Family::V50, "seeds-unpack50"},
};

// Writes the bytes as given, replacing any file of that name; a file that cannot be opened or
// written is not reported.
void writeFile(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// An entry is used only when it is a file, has a nonzero method, is not encrypted, does not have
// splitBefore set, and has at least one packed byte.
bool isCompressedPlainFile(const myrar::Entry& e) {
    return e.kind == myrar::EntryKind::File && e.method != 0 && !e.encryption.encrypted &&
           !e.splitBefore && e.packedSize > 0;
}

// Returns the number of seeds written, 0 when the file cannot be opened or read as an archive.
int seedsFromArchive(const fs::path& archive, const fs::path& out) {
    myrar::FileSource file;
    if (!file.open(archive.string())) {
        return 0;
    }
    myrar::ArchiveReader reader;
    if (reader.open(file, std::nullopt) != myrar::Status::Ok) {
        return 0;
    }
    int written = 0;
    myrar::Entry e;
    for (int index = 0; reader.next(e) == myrar::Status::Ok; ++index) {
        const auto folder = kFamilyFolder.find(myrar::unpack::familyOf(int(e.unpackVersion)));
        if (folder == kFamilyFolder.end() || !isCompressedPlainFile(e)) {
            continue;
        }
        const std::uint64_t unpacked = std::min(e.unpackedSize, kMaxSeedUnpacked);
        // Control byte 0 gives a split of 0 and no solid continuation, so the whole seed is the
        // second entry; the size follows in three big-endian bytes, e.g. 70,000 becomes 01 11 70.
        std::vector<std::uint8_t> seed = {0x00, std::uint8_t(unpacked >> 16),
                                          std::uint8_t(unpacked >> 8), std::uint8_t(unpacked)};
        // A longer entry's seed holds only its first kMaxSeedBytes of packed data.
        const std::size_t n = std::size_t(std::min(e.packedSize, kMaxSeedBytes));
        seed.resize(seed.size() + n);
        // A failed read skips the entry and writes nothing for it.
        if (!file.readAt(e.dataOffset, seed.data() + 4, n)) {
            continue;
        }
        // The name is the archive's file name, a dash and the entry's index among all entries, so
        // skipped entries leave gaps such as "a.rar-0", "a.rar-3".
        writeFile(out / folder->second /
                      (archive.filename().string() + "-" + std::to_string(index)),
                  seed);
        ++written;
    }
    return written;
}

int seedFromListing(const fs::path& listing, const fs::path& out) {
    std::ifstream in(listing, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t at = text.find(kArchiveLinePrefix);
    if (at == std::string::npos) {
        return 0;
    }
    const std::size_t start = at + kArchiveLinePrefix.size();
    const std::size_t end = text.find_first_of("\r\n", start);
    // With no line end after the path, end is npos and the path runs to the end of the text; the
    // result is the path, a line feed, then the whole listing, the listing target's input layout.
    std::string seed = text.substr(start, end - start) + "\n" + text;
    writeFile(out / "seeds-listing" / listing.filename(),
              std::vector<std::uint8_t>(seed.begin(), seed.end()));
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <samples> <golden listings> <output>\n", argv[0]);
        return 2;
    }
    const fs::path samples = argv[1], golden = argv[2], out = argv[3];
    for (const auto& [family, folder] : kFamilyFolder) {
        fs::create_directories(out / folder);
    }
    fs::create_directories(out / "seeds-listing");

    int archives = 0, listings = 0;
    std::error_code ec;
    // With the error_code overload, a missing folder gives an empty loop instead of an exception.
    for (const auto& item : fs::directory_iterator(samples, ec)) {
        if (item.is_regular_file()) {
            archives += seedsFromArchive(item.path(), out);
        }
    }
    for (const auto& item : fs::directory_iterator(golden, ec)) {
        if (item.is_regular_file()) {
            listings += seedFromListing(item.path(), out);
        }
    }
    // The first count is of entries turned into seeds, not of archives.
    std::printf("seeds: %d compressed entries, %d listings\n", archives, listings);
    return 0;
}
