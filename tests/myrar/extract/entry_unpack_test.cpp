// The decompressors behind the archiver's own header readers: every whole, unencrypted entry
// of the well-formed samples unpacks to its stored CRC32, and their comments come out whole.
#include "myrar/checksum/crc32.h"
#include "myrar/crypto/crypto.h"
#include "myrar/crypto/rar_keys.h"
#include "myrar/extract/entry_unpack.h"
#include "myrar/format/archive_reader.h"
#include "myrar/program/listing.h"
#include "myrar/program/write_comment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using namespace myrar;
using namespace myrar::unpack;

namespace {

// Counts, for one archive, the comments and files that came out right (passed) and those that did
// not (failed).
struct Tally {
    int passed = 0;
    int failed = 0;
};

// If the file cannot be opened or read as an archive, the tally stays zero, which the caller's
// EXPECT_GT on passed catches. Entries are read until next stops returning Ok. One SolidState is
// kept for the whole walk, in archive order.
Tally unpackAll(const fs::path& path, std::vector<std::vector<std::uint8_t>>* comments = nullptr) {
    Tally t;
    FileSource source;
    if (!source.open(path.string())) {
        return t;
    }
    ArchiveReader reader;
    if (reader.open(source, std::nullopt) != Status::Ok) {
        return t;
    }
    SolidState state;
    Entry e;
    while (reader.next(e) == Status::Ok) {
        if (e.kind == EntryKind::ArchiveComment || e.kind == EntryKind::FileComment) {
            std::vector<std::uint8_t> text;
            // Comments are unpacked with no password and the reader's own key budget.
            if (unpackEntryComment(source, e, std::nullopt, reader.keyBudget(), text) ==
                Status::Ok) {
                ++t.passed;
                if (comments) {
                    comments->push_back(text);
                }
            } else {
                ++t.failed;
            }
            continue;
        }
        // The following entries are skipped: non-files, encrypted entries, entries split across
        // volumes, entries with no CRC, and stored entries (method 0) whose packed and unpacked
        // sizes differ.
        if (e.kind != EntryKind::File || e.encryption.encrypted || e.splitBefore || e.splitAfter ||
            !e.hasCrc || (e.packedSize != e.unpackedSize && e.method == 0)) {
            continue;
        }
        Crc32 crc;
        std::uint64_t made = 0;
        // The sink feeds every chunk to the CRC and adds its length to made. The entry passes only
        // on Ok status, an exact byte count and a CRC equal to the stored one.
        Status status = unpackEntry(source, e, state, [&](const std::uint8_t* d, std::size_t n) {
            crc.update(d, n);
            made += n;
        });
        bool ok = status == Status::Ok && made == e.unpackedSize && crc.value() == e.crc32;
        ok ? ++t.passed : ++t.failed;
        EXPECT_TRUE(ok) << path.filename() << ": " << e.rawName << ": " << statusName(status);
    }
    return t;
}

} // namespace

TEST(EntryUnpack, SamplesUnpackThroughTheHeaderReaders) {
    const fs::path dir(RR_SAMPLES_DIR);
    if (!fs::is_directory(dir)) {
        // A missing samples directory skips the test rather than failing it.
        GTEST_SKIP() << "no sample archives at " << RR_SAMPLES_DIR;
    }
    const char* const names[] = {
        "read_format_rar5_compressed.rar",   "read_format_rar5_solid.rar",
        "read_format_rar5_arm.rar",          "read_format_rar5_win32.rar",
        "read_format_rar_compress_best.rar", "read_format_rar_filter.rar",
        "read_format_rar_windows.rar",       "read_format_rar5_multiple_files_solid.rar",
    };
    int total = 0;
    for (const char* name : names) {
        Tally t = unpackAll(dir / name);
        EXPECT_GT(t.passed, 0) << name;
        EXPECT_EQ(t.failed, 0) << name;
        total += t.passed;
    }
    // Each of the eight archives must pass at least one entry and fail none, and together they
    // must pass at least 25.
    EXPECT_GE(total, 25);
}

TEST(EntryUnpack, PackedCommentOfASampleComesOutWhole) {
    const fs::path path = fs::path(RR_SAMPLES_DIR) / "read_format_rar_subblock.rar";
    if (!fs::exists(path)) {
        GTEST_SKIP() << "no sample archives at " << RR_SAMPLES_DIR;
    }
    std::vector<std::vector<std::uint8_t>> comments;
    Tally t = unpackAll(path, &comments);
    EXPECT_EQ(t.failed, 0);
    // This sample must yield exactly one comment, and it must not be empty.
    ASSERT_EQ(comments.size(), 1u);
    EXPECT_FALSE(comments[0].empty());
}

TEST(EntryUnpack, OldStyleCommentsAreToldApartByVersion) {
    // Only these three cases are checked: an archive comment at version 15 is old style, one at 29
    // is not, and a File entry at 20 is not.
    Entry e;
    e.kind = EntryKind::ArchiveComment;
    e.unpackVersion = 15;
    e.crc32 = 0x1234;
    EXPECT_TRUE(isOldStyleComment(e));
    e.unpackVersion = 29;
    EXPECT_FALSE(isOldStyleComment(e));
    e.unpackVersion = 20;
    e.kind = EntryKind::File;
    EXPECT_FALSE(isOldStyleComment(e));
}

namespace {

// Holds whatever keep received. noFile and neverAsk answer false for any path, and keep records
// the bytes and reports success.
std::string written;
bool noFile(const std::string&) {
    return false;
}
bool neverAsk(const std::string&) {
    return false;
}
bool keep(const std::string&, const std::string& bytes) {
    written = bytes;
    return true;
}

} // namespace

// The packed archive comment shows before the archive line, and `cw` writes its bytes exactly.
TEST(EntryUnpack, PackedCommentShowsInTheListingAndThroughCw) {
    const fs::path path = fs::path(RR_SAMPLES_DIR) / "read_format_rar_subblock.rar";
    if (!fs::exists(path)) {
        GTEST_SKIP() << "no sample archives at " << RR_SAMPLES_DIR;
    }
    CommandOutput listing;
    ASSERT_EQ(listArchive(path.string(), std::nullopt, listing), 0) << listing.err;
    const std::string comment = "test rar with archive comment";
    // The comment must appear framed by blank lines, and before the first occurrence of the
    // archive path in the output.
    std::size_t at = listing.out.find("\r\n\r\n" + comment + "\r\n\r\n");
    ASSERT_NE(at, std::string::npos) << listing.out;
    EXPECT_LT(at, listing.out.find(path.string()));

    CommandOutput cw;
    written.clear();
    ASSERT_EQ(writeComment(path.string(), "out.txt", std::nullopt, {noFile, neverAsk, keep}, cw), 0)
        << cw.err;
    // writeComment passes keep the bare comment, without the CRLF framing used in the listing.
    EXPECT_EQ(written, comment);
}

// A packed comment whose data is broken is left out of the listing, the error output says it
// is damaged, and `cw` writes nothing.
TEST(EntryUnpack, DamagedPackedCommentIsReportedNotShown) {
    const fs::path path = fs::path(RR_SAMPLES_DIR) / "read_format_rar_subblock.rar";
    if (!fs::exists(path)) {
        GTEST_SKIP() << "no sample archives at " << RR_SAMPLES_DIR;
    }
    FileSource source;
    ASSERT_TRUE(source.open(path.string()));
    // The whole sample is read into memory. The last archive-comment entry sets at to the middle
    // of its packed data, so the damage lands inside the data and not in a header.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(source.size()));
    ASSERT_TRUE(source.readAt(0, bytes.data(), bytes.size()));
    MemorySource memory(bytes);
    ArchiveReader reader;
    ASSERT_EQ(reader.open(memory, std::nullopt), Status::Ok);
    Entry e;
    std::uint64_t at = 0;
    while (reader.next(e) == Status::Ok) {
        if (e.kind == EntryKind::ArchiveComment) {
            at = e.dataOffset + e.packedSize / 2;
        }
    }
    ASSERT_NE(at, 0u);
    // XOR with 0x55 changes that one byte.
    bytes[static_cast<std::size_t>(at)] ^= 0x55;
    const fs::path broken = fs::temp_directory_path() / "rr_unpack_damaged_comment.rar";
    {
        std::ofstream out(broken, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
    }
    CommandOutput listing;
    // The return code is not checked; the test only requires the comment text to be absent from
    // the output and the given message to be in the error text.
    listArchive(broken.string(), std::nullopt, listing);
    EXPECT_EQ(listing.out.find("test rar with archive comment"), std::string::npos);
    EXPECT_NE(listing.err.find("注释已损坏"), std::string::npos) << listing.err;
    CommandOutput cw;
    written.clear();
    // writeComment must fail, and keep is never called, so written stays empty.
    EXPECT_NE(writeComment(broken.string(), "out.txt", std::nullopt, {noFile, neverAsk, keep}, cw),
              0);
    EXPECT_TRUE(written.empty());
    // Every check after the file is written is an EXPECT, so this removal is reached whenever the
    // file was made.
    fs::remove(broken);
}

namespace {

// An encrypted, stored comment of `text` at offset 0 of `packed`, as either format keeps it.
Entry encryptedComment(bool rar5, const std::string& text, const std::string& password,
                       std::vector<std::uint8_t>& packed) {
    // The entry describes a stored comment whose data starts at offset 0 of packed.
    Entry e;
    e.kind = EntryKind::ArchiveComment;
    e.method = 0;
    // Version 50 selects the RAR5 path and version 29 the RAR4 path.
    e.unpackVersion = rar5 ? 50 : 29;
    e.unpackedSize = text.size();
    e.hasCrc = true;
    // The CRC covers the text alone, not the padding.
    e.crc32 = crc32(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    e.encryption.encrypted = true;
    // Salt and IV are fixed at 16 bytes each, 0x30 to 0x3F and 0xA0 to 0xAF.
    for (std::size_t i = 0; i < 16; ++i) {
        e.encryption.salt[i] = static_cast<std::uint8_t>(0x30 + i);
        e.encryption.iv[i] = static_cast<std::uint8_t>(0xA0 + i);
    }
    std::vector<std::uint8_t> plain(text.begin(), text.end());
    // AES-CBC needs whole 16-byte blocks, so the text is zero-padded. The 16-byte "secret
    // comment\r\n" stays 16 bytes; a 17-byte text would become 32.
    plain.resize((plain.size() + 15) / 16 * 16, 0);
    packed.resize(plain.size());
    if (rar5) {
        // The cost 4 stored here matches the one used for the derivation. The derived check value
        // is stored with the entry, and the data is encrypted with the 32-byte key under
        // e.encryption.iv.
        e.encryption.kdfLog2 = 4;
        Rar5Keys keys;
        KeyBudget budget;
        EXPECT_TRUE(deriveRar5Keys(password, e.encryption.salt.data(), 4, budget, keys));
        e.encryption.hasPasswordCheck = true;
        std::copy(keys.check.begin(), keys.check.end(), e.encryption.passwordCheck.begin());
        EXPECT_TRUE(crypto::aesCbcEncrypt(keys.key.data(), 32, e.encryption.iv.data(), plain.data(),
                                          plain.size(), packed.data()));
    } else {
        // Each password char is widened to one UTF-16 unit. The data is encrypted with the 16-byte
        // key and the derived key.iv, not e.encryption.iv.
        e.encryption.hasSalt = true;
        Rar4Key key;
        KeyBudget budget;
        EXPECT_TRUE(deriveRar4Key(std::u16string(password.begin(), password.end()),
                                  e.encryption.salt.data(), budget, key));
        EXPECT_TRUE(crypto::aesCbcEncrypt(key.key.data(), 16, key.iv.data(), plain.data(),
                                          plain.size(), packed.data()));
    }
    e.dataOffset = 0;
    e.packedSize = packed.size();
    return e;
}

} // namespace

TEST(EntryUnpack, EncryptedCommentsOpenOnlyWithTheirPassword) {
    // For both formats, the right password gives the text exactly. A near-miss password and no
    // password both give Damaged, and out is left empty after the wrong one.
    for (bool rar5 : {false, true}) {
        std::vector<std::uint8_t> packed;
        const std::string text = "secret comment\r\n";
        Entry e = encryptedComment(rar5, text, "qk5913", packed);
        MemorySource source(packed);
        std::vector<std::uint8_t> out;
        KeyBudget budget;
        ASSERT_EQ(unpackEntryComment(source, e, std::string("qk5913"), budget, out), Status::Ok)
            << rar5;
        EXPECT_EQ(std::string(out.begin(), out.end()), text);
        EXPECT_EQ(unpackEntryComment(source, e, std::string("qk5914"), budget, out),
                  Status::Damaged);
        EXPECT_TRUE(out.empty());
        EXPECT_EQ(unpackEntryComment(source, e, std::nullopt, budget, out), Status::Damaged);
    }
    // The cipher before 2.9 has no salt and is not supported.
    std::vector<std::uint8_t> packed(16, 0);
    // An encrypted comment at version 20 gives Unsupported even when a password is given.
    Entry old;
    old.kind = EntryKind::ArchiveComment;
    old.unpackVersion = 20;
    old.encryption.encrypted = true;
    old.packedSize = 16;
    old.unpackedSize = 4;
    MemorySource source(packed);
    std::vector<std::uint8_t> out;
    KeyBudget budget;
    EXPECT_EQ(unpackEntryComment(source, old, std::string("x"), budget, out), Status::Unsupported);
}
