// Comments through the one unpacking path: stored, packed, old style with a 16-bit check, and
// the real packed comment of a sample archive.
#include "myrar/checksum/crc32.h"
#include "myrar/unpack/comment.h"
#include "tests/support/sample_walker.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

using myrar::crc32;
using myrar::Status;
using namespace myrar::unpack;

TEST(Comment, StoredTextIsCheckedAgainstItsCrc) {
    const std::string body = "hello\r\n\x1A tail";
    std::vector<std::uint8_t> bytes(body.begin(), body.end());
    PackedComment c;
    c.stored = true;
    c.packed = bytes.data();
    c.packedSize = bytes.size();
    c.unpackedSize = bytes.size();
    c.hasCrc = true;
    // The CRC covers the very bytes handed in, so the first call must pass; each later step
    // changes one field and keeps the rest.
    c.crc = crc32(bytes.data(), bytes.size());
    std::vector<std::uint8_t> text;
    ASSERT_EQ(unpackComment(c, text), Status::Ok);
    EXPECT_EQ(text, bytes); // exactly as stored, Ctrl-Z and all

    // Flipping bit 16 leaves the low 16 bits equal, so only a full 32-bit comparison notices.
    c.crc ^= 0x10000; // only the high half differs
    EXPECT_EQ(unpackComment(c, text), Status::Damaged);
    // A failed check leaves the output empty rather than holding the unchecked bytes.
    EXPECT_TRUE(text.empty());
    c.crcLow16Only = true; // an old comment keeps only the low half
    // In low-16 mode the flipped bit 16 is ignored, so the same bytes pass.
    EXPECT_EQ(unpackComment(c, text), Status::Ok);
    c.crc ^= 1;
    EXPECT_EQ(unpackComment(c, text), Status::Damaged);

    // The CRC is still wrong here, yet TooLarge is returned: the size limit is reported ahead of
    // the checksum.
    c.unpackedSize = kMaxCommentSize + 1;
    EXPECT_EQ(unpackComment(c, text), Status::TooLarge);
    // Back within the limit, with a size one byte over the stored data and the CRC still off, the
    // result is Damaged again.
    c.unpackedSize = bytes.size() + 1;
    EXPECT_EQ(unpackComment(c, text), Status::Damaged);
}

TEST(Comment, MessagesAreChineseInCodePage936) {
    // "注释已损坏" in code page 936.
    EXPECT_STREQ(commentStatusMessage(Status::Damaged), "\xD7\xA2\xCA\xCD\xD2\xD1\xCB\xF0\xBB\xB5");
    EXPECT_STREQ(commentStatusMessage(Status::Ok), "");
    EXPECT_STRNE(commentStatusMessage(Status::Unsupported), "");
    EXPECT_STRNE(commentStatusMessage(Status::TooLarge), "");
}

TEST(Comment, UnknownVersionsAndBrokenDataAreNotText) {
    std::vector<std::uint8_t> junk(40, 0xA5);
    PackedComment c;
    c.packed = junk.data();
    c.packedSize = junk.size();
    c.unpackedSize = 100;
    // Version 13 yields Unsupported, a separate outcome from the failures of the versions tried
    // below.
    c.version = 13;
    std::vector<std::uint8_t> text;
    EXPECT_EQ(unpackComment(c, text), Status::Unsupported);
    // For 15, 20, 29 and 50 any failure status will do, but never Ok, and the output must stay
    // empty.
    for (int version : {15, 20, 29, 50}) {
        c.version = version;
        c.hasCrc = true;
        EXPECT_NE(unpackComment(c, text), Status::Ok) << version;
        EXPECT_TRUE(text.empty());
    }
}

TEST(Comment, RealPackedCommentOfASampleUnpacks) {
    const std::filesystem::path path =
        std::filesystem::path(RR_SAMPLES_DIR) / "read_format_rar_subblock.rar";
    if (!std::filesystem::exists(path)) {
        GTEST_SKIP() << "no sample archives at " << RR_SAMPLES_DIR;
    }
    std::ifstream in(path, std::ios::binary);
    // The whole archive is read into memory; walk gives offsets into this buffer, which must
    // outlive the decode.
    std::vector<std::uint8_t> file((std::istreambuf_iterator<char>(in)), {});
    sample_walker::Archive a = sample_walker::walk(file);
    int found = 0;
    for (const sample_walker::Entry& e : a.entries) {
        // Only service entries named CMT carry the archive comment; every other entry is passed
        // over.
        if (!e.service || e.name != "CMT") {
            continue;
        }
        ++found;
        PackedComment c;
        c.version = e.version;
        c.stored = e.stored;
        c.dictionarySize = e.dictionary;
        c.packed = file.data() + e.dataOffset;
        c.packedSize = static_cast<std::size_t>(e.packedSize);
        c.unpackedSize = e.unpackedSize;
        c.hasCrc = e.hasCrc;
        c.crc = e.crc;
        std::vector<std::uint8_t> text;
        ASSERT_EQ(unpackComment(c, text), Status::Ok);
        EXPECT_EQ(text.size(), e.unpackedSize);
        EXPECT_FALSE(e.stored); // this one really is packed
    }
    // The sample holds exactly one comment entry, so finding none or two both fail.
    EXPECT_EQ(found, 1);
}
