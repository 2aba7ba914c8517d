/*
 * Reads an entry's packed bytes from a ByteSource into memory and turns them into output.
 * unpackEntry copies a stored entry straight to the sink, or hands compressed data and the solid
 * state to the decompressor. unpackEntryComment caps the comment's sizes, decrypts the data
 * through decryptEntryData and passes the bytes, along with the rules for its CRC, to
 * unpack::unpackComment. readComment reads a stored, unencrypted comment directly and sends every
 * other comment through unpackEntryComment. For RAR 5.0 comments it then cuts the text at its NUL.
 * Every bulk read goes through readPacked, which bounds the size before it allocates.
 */
#include "myrar/extract/entry_unpack.h"

#include "myrar/extract/entry_decrypt.h"
#include "myrar/unpack/comment.h"

namespace myrar {

namespace {

constexpr unsigned kFirstNewCommentVersion = 29;

bool readPacked(ByteSource& source, const Entry& e, std::uint64_t limit,
                std::vector<std::uint8_t>& out) {
    // dataOffset is compared with size() first, so size() - dataOffset cannot wrap. Together these
    // tests keep the whole data area inside the source, and an area over `limit` is refused before
    // any allocation.
    if (e.packedSize > limit || e.dataOffset > source.size() ||
        e.packedSize > source.size() - e.dataOffset) {
        return false;
    }
    out.resize(static_cast<std::size_t>(e.packedSize));
    // A zero-size data area succeeds with an empty buffer and no read.
    return out.empty() || source.readAt(e.dataOffset, out.data(), out.size());
}

bool isStoredComment(const Entry& e) {
    return e.method == 0 && !e.encryption.encrypted;
}

constexpr unsigned kFirstRar5Version = 50;

// A RAR 5.0 comment is stored as its text and a NUL, and in a header-encrypted archive its
// data is padded on to the cipher's block: the comment is the text before the NUL, within the
// comment's unpacked size.
void keepRar5CommentText(const Entry& comment, std::string& text) {
    if (comment.unpackVersion < kFirstRar5Version) {
        return;
    }
    // Example: a 5-byte RAR5 comment encrypted with its headers decrypts to 16 padded bytes;
    // unpackedSize 5 trims it back to 5, and the NUL search below then runs within those bytes.
    if (comment.unpackedSizeKnown && comment.unpackedSize < text.size()) {
        text.resize(static_cast<std::size_t>(comment.unpackedSize));
    }
    std::size_t terminator = text.find('\0');
    if (terminator != std::string::npos) {
        text.resize(terminator);
    }
}

} // namespace

Status unpackEntry(ByteSource& source, const Entry& e, unpack::SolidState& state,
                   const unpack::OutputSink& sink) {
    std::vector<std::uint8_t> packed;
    if (!readPacked(source, e, kMaxPackedEntry, packed)) {
        // readPacked folds both failures into false, so the size test is repeated here to tell an
        // oversized entry from one that runs past the end of the source.
        return e.packedSize > kMaxPackedEntry ? Status::TooLarge : Status::Truncated;
    }
    if (e.method == 0) {
        // Only the first unpackedSize bytes go to the sink; any packed bytes beyond them are
        // dropped.
        if (packed.size() < e.unpackedSize) {
            return Status::Truncated;
        }
        if (e.unpackedSize > 0) {
            sink(packed.data(), static_cast<std::size_t>(e.unpackedSize));
        }
        return Status::Ok;
    }
    unpack::UnpackInput in;
    in.version = static_cast<int>(e.unpackVersion);
    in.dictionarySize = e.dictionarySize;
    // The decompressor gets a pointer into `packed`, which stays alive until unpack returns.
    in.packed = packed.data();
    in.packedSize = packed.size();
    in.unpackedSize = e.unpackedSize;
    in.solid = e.solid;
    return unpack::unpack(in, state, sink);
}

bool isOldStyleComment(const Entry& c) {
    // True only below version 29 and with a CRC that fits in 16 bits. Example: version 20 with
    // crc32 0x1234 is old style, while version 20 with 0x12345 is not.
    return (c.kind == EntryKind::ArchiveComment || c.kind == EntryKind::FileComment) &&
           c.unpackVersion < kFirstNewCommentVersion && c.crc32 <= 0xFFFF;
}

Status unpackEntryComment(ByteSource& source, const Entry& c,
                          const std::optional<std::string>& password, KeyBudget& budget,
                          std::vector<std::uint8_t>& text) {
    text.clear();
    // The unpacked size is checked before anything is read, so an oversized comment costs no I/O.
    if (c.unpackedSize > unpack::kMaxCommentSize) {
        return Status::TooLarge;
    }
    // A packed comment is never much larger than its text.
    std::vector<std::uint8_t> packed;
    if (!readPacked(source, c, 2 * unpack::kMaxCommentSize, packed)) {
        // Unlike unpackEntry, every read failure here is reported as Damaged.
        return Status::Damaged;
    }
    if (c.encryption.encrypted) {
        // The padding stays, so unpackComment sees the padded length as packedSize.
        Status s = decryptEntryData(c, password, budget, packed);
        if (s != Status::Ok) {
            return s;
        }
    }
    unpack::PackedComment p;
    p.version = static_cast<int>(c.unpackVersion);
    p.stored = c.method == 0;
    p.dictionarySize = c.dictionarySize;
    p.packed = packed.data();
    p.packedSize = packed.size();
    p.unpackedSize = c.unpackedSize;
    // A keyed CRC cannot be compared without the keyed transform; the size still is.
    p.hasCrc = c.hasCrc && !c.encryption.tweakedChecksums;
    p.crc = c.crc32;
    // The old comment parser stores only a 16-bit CRC, so only that much of it can be compared.
    p.crcLow16Only = isOldStyleComment(c);
    return unpack::unpackComment(p, text);
}

Status readComment(const Entry& comment, ByteSource& source,
                   const std::optional<std::string>& password, KeyBudget& budget,
                   std::string& text) {
    text.clear();
    // The packed size is held to the comment cap itself here, which is tighter than the
    // twice-the-cap limit that unpackEntryComment allows.
    if (comment.packedSize > unpack::kMaxCommentSize) {
        return Status::Damaged;
    }
    if (!isStoredComment(comment)) {
        std::vector<std::uint8_t> bytes;
        Status s = unpackEntryComment(source, comment, password, budget, bytes);
        // Whatever bytes came back are kept as text even when s is not Ok.
        text.assign(bytes.begin(), bytes.end());
        keepRar5CommentText(comment, text);
        return s;
    }
    // Read straight from the data area; a range past the source makes readAt return false.
    text.resize(static_cast<std::size_t>(comment.packedSize));
    if (!source.readAt(comment.dataOffset, text.data(), text.size())) {
        text.clear();
        return Status::Damaged;
    }
    keepRar5CommentText(comment, text);
    return Status::Ok;
}

} // namespace myrar
