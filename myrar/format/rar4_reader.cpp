/*
 * Walks a RAR 1.5-4.x archive block by block and turns its file, service and comment blocks into
 * Entry records. open checks the signature and reads the main header in plain (or accepts a file
 * header in its place). It then stores the password as UTF-16 and, when the main header says so,
 * turns on header decryption for every later block. next first hands out any comment that an
 * earlier header queued in pending_, then reads blocks at position_ through readBlock. readBlock
 * gets the header bytes, either plain or decrypted with a key cached for the last salt seen,
 * checks the 16-bit header CRC and works out where the next block starts. finished_ stops the walk
 * after the end block or after any error.
 */
#include "myrar/format/rar4_reader.h"

#include "myrar/checksum/crc32.h"
#include "myrar/crypto/crypto.h"
#include "myrar/format/byte_cursor.h"
#include "myrar/text/text_codec.h"

#include <cstring>

namespace myrar {

namespace {

// Block types.
constexpr std::uint8_t kTypeMarker = 0x72;
constexpr std::uint8_t kTypeMain = 0x73;
constexpr std::uint8_t kTypeFile = 0x74;
constexpr std::uint8_t kTypeComment = 0x75;
constexpr std::uint8_t kTypeNewSub = 0x7A;
constexpr std::uint8_t kTypeEnd = 0x7B;

// Flags every block may carry.
constexpr std::uint16_t kBlockLong = 0x8000; // a 4-byte data size follows the base header

// Main header flags.
constexpr std::uint16_t kMainVolume = 0x0001;
constexpr std::uint16_t kMainComment = 0x0002;
constexpr std::uint16_t kMainLocked = 0x0004;
constexpr std::uint16_t kMainSolid = 0x0008;
constexpr std::uint16_t kMainRecovery = 0x0040;
constexpr std::uint16_t kMainPassword = 0x0080;
constexpr std::uint16_t kMainFirstVolume = 0x0100;

// File header flags.
constexpr std::uint16_t kFileSplitBefore = 0x0001;
constexpr std::uint16_t kFileSplitAfter = 0x0002;
constexpr std::uint16_t kFileEncrypted = 0x0004;
constexpr std::uint16_t kFileComment = 0x0008;
constexpr std::uint16_t kFileSolid = 0x0010;
// Bits 5-7 of the file flags hold a dictionary exponent; the value 7 marks a directory instead.
constexpr std::uint16_t kFileDictionaryMask = 0x00E0;
constexpr unsigned kFileDictionaryShift = 5;
constexpr unsigned kFileDictionaryDirectory = 7;
constexpr std::uint16_t kFileLarge = 0x0100;
constexpr std::uint16_t kFileUnicode = 0x0200;
constexpr std::uint16_t kFileSalt = 0x0400;

// End block flags.
constexpr std::uint16_t kEndNextVolume = 0x0001;
constexpr std::uint16_t kEndDataCrc = 0x0002;
constexpr std::uint16_t kEndVolumeNumber = 0x0008;

constexpr std::size_t kBaseHeaderSize = 7;
constexpr std::size_t kMainHeaderSize = 13;
constexpr std::size_t kFileHeaderSize = 32;
constexpr std::size_t kFileNameSizeOffset = 26;
constexpr std::size_t kFileLargeSize = 8; // the high halves of both sizes
constexpr std::size_t kCommentHeaderSize = 13;
constexpr std::size_t kSaltSize = 8;
constexpr std::size_t kAesBlock = 16;
// Shifted left by the dictionary bits: 0 gives 64 KiB, 3 gives 512 KiB.
constexpr std::uint64_t kBaseDictionary = 64 * 1024;
constexpr std::uint8_t kMethodBase = 0x30;
constexpr unsigned kMaxMethod = 5;

// Attribute bits that mark a folder on DOS-like and Unix hosts.
constexpr std::uint32_t kDosDirectory = 0x10;
constexpr std::uint32_t kUnixTypeMask = 0xF000;
constexpr std::uint32_t kUnixDirectory = 0x4000;

// Any byte above 5 maps to Unknown.
HostOs hostFromByte(std::uint8_t b) {
    switch (b) {
    case 0:
        return HostOs::MsDos;
    case 1:
        return HostOs::Os2;
    case 2:
        return HostOs::Windows;
    case 3:
        return HostOs::Unix;
    case 4:
        return HostOs::MacOs;
    case 5:
        return HostOs::BeOs;
    default:
        return HostOs::Unknown;
    }
}

std::uint16_t headerCrc(const std::uint8_t* header, std::size_t size) {
    // The low 16 bits of a CRC32 taken from byte 2 onward, which skips the stored CRC field
    // itself. Callers pass at least the 7 base bytes.
    return static_cast<std::uint16_t>(crc32(0, header + 2, size - 2) & 0xFFFF);
}

std::uint16_t storedCrc(const std::vector<std::uint8_t>& h) {
    return static_cast<std::uint16_t>(h[0] | (h[1] << 8));
}

// RAR 1.5/2.0 file headers keep a file's comment after its name, and their CRC covers the
// fixed fields and the name only. How many header bytes that is; 0 when the header is not
// such a one or too short to say.
std::size_t fileHeaderWithoutComment(const std::vector<std::uint8_t>& h, std::uint8_t type,
                                     std::uint16_t flags) {
    // The header must hold at least the 32 fixed bytes so that the name size at bytes 26-27 can be
    // read.
    if (type != kTypeFile || !(flags & kFileComment) || h.size() < kFileHeaderSize) {
        return 0;
    }
    std::size_t nameSize = h[kFileNameSizeOffset] | (h[kFileNameSizeOffset + 1] << 8);
    // Example: a large-file header with a 10-byte name covers 32 + 8 + 10 = 50 bytes. A header
    // shorter than 50 bytes yields 0, and no fallback check is made.
    std::size_t covered = kFileHeaderSize + ((flags & kFileLarge) ? kFileLargeSize : 0) + nameSize;
    return covered <= h.size() ? covered : 0;
}

// Parses an old-style comment block (main header of 1.5/2.0, or inside a file header).
bool parseOldComment(const std::uint8_t* p, std::size_t n, std::uint64_t absoluteOffset,
                     EntryKind kind, Entry& out) {
    // Layout of the 13 bytes: own CRC, type, flags, block size, unpacked size, version, method,
    // then the comment's 16-bit CRC.
    ByteCursor c(p, n);
    c.u16(); // its own CRC covers the packed comment; checked by whoever unpacks it
    std::uint8_t type = c.u8();
    c.u16();
    std::uint16_t size = c.u16();
    std::uint16_t unpSize = c.u16();
    std::uint8_t version = c.u8();
    std::uint8_t method = c.u8();
    std::uint16_t commentCrc = c.u16();
    // `size` counts the 13-byte comment header plus the packed text, and it must fit within the
    // bytes available.
    if (c.failed() || type != kTypeComment || size < kCommentHeaderSize || size > n) {
        return false;
    }
    out = Entry{};
    out.kind = kind;
    out.rawName = "CMT";
    out.dataOffset = absoluteOffset + kCommentHeaderSize;
    out.packedSize = size - kCommentHeaderSize;
    out.unpackedSize = unpSize;
    out.unpackVersion = version;
    // A method stored as an ASCII digit is brought down by 0x30 (0x33 becomes 3); a smaller value
    // is kept as it stands.
    out.method = method >= kMethodBase ? method - kMethodBase : method;
    out.hasCrc = true;
    // A 16-bit value, so crc32 stays at or below 0xFFFF, which isOldStyleComment tests for.
    out.crc32 = commentCrc;
    out.dictionarySize = kBaseDictionary;
    return true;
}

bool holdsNonAscii(const std::string& text) {
    for (char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            return true;
        }
    }
    return false;
}

// Archivers on Unix-type hosts store a name without a Unicode form in the maker's character
// set, which is UTF-8 today. A name that is well-formed UTF-8 beyond ASCII is read as such, so
// it is shown like any Unicode name; any other name stays the bytes it is.
void takeUnixNameAsUtf8(Entry& e) {
    if (e.hostOs != HostOs::Unix && e.hostOs != HostOs::BeOs) {
        return;
    }
    // A pure ASCII name needs no conversion, and a name that is not valid UTF-8 keeps only its raw
    // bytes.
    if (!holdsNonAscii(e.rawName) || !isValidUtf8(e.rawName)) {
        return;
    }
    e.unicodeName = utf8ToWide(e.rawName);
    e.hasUnicodeName = true;
}

} // namespace

std::u16string decodeRar4UnicodeName(const std::uint8_t* name, std::size_t nameSize,
                                     const std::uint8_t* encoded, std::size_t encodedSize) {
    std::u16string out;
    if (encodedSize == 0) {
        return out;
    }
    // Each output character takes a two-bit opcode; the decoded name is never longer than
    // the plain name it accompanies, which bounds the loop.
    std::size_t pos = 0;
    // The first encoded byte is the upper byte shared by opcode 1 and by corrected runs.
    std::uint8_t high = encoded[pos++];
    unsigned flags = 0;
    int flagBits = 0;
    // A flag byte supplies four 2-bit opcodes, most significant first. The loop stops when the
    // encoded bytes run out or when the output reaches the plain name's length.
    while (pos < encodedSize && out.size() < nameSize) {
        if (flagBits == 0) {
            flags = encoded[pos++];
            flagBits = 8;
            if (pos > encodedSize) {
                break;
            }
        }
        unsigned op = (flags >> 6) & 3;
        // Moves the next opcode into bits 6-7 and keeps only the low 8 bits.
        flags = (flags << 2) & 0xFF;
        flagBits -= 2;
        switch (op) {
        case 0:
            if (pos >= encodedSize) {
                return out;
            }
            // Opcode 0: one byte taken as a character below 256.
            out.push_back(encoded[pos++]);
            break;
        case 1:
            if (pos >= encodedSize) {
                return out;
            }
            out.push_back(static_cast<char16_t>(encoded[pos++] | (high << 8)));
            break;
        case 2:
            if (pos + 1 >= encodedSize) {
                return out;
            }
            // Opcode 2: a full UTF-16 unit, stored little-endian.
            out.push_back(static_cast<char16_t>(encoded[pos] | (encoded[pos + 1] << 8)));
            pos += 2;
            break;
        default: {
            if (pos >= encodedSize) {
                return out;
            }
            // Opcode 3: a run copied from the plain name. Bit 7 selects a correction, and the
            // count is the low 7 bits plus 2.
            unsigned length = encoded[pos++];
            if (length & 0x80) {
                if (pos >= encodedSize) {
                    return out;
                }
                std::uint8_t correction = encoded[pos++];
                for (length = (length & 0x7F) + 2; length > 0 && out.size() < nameSize; --length) {
                    // Example: length byte 0x81, correction 0x05 and upper byte 0x04 turn a plain
                    // 'a' (0x61) into 0x0466 and copy 3 characters in all. The index stays below
                    // nameSize because of the loop's test.
                    std::uint8_t low = static_cast<std::uint8_t>(name[out.size()] + correction);
                    out.push_back(static_cast<char16_t>(low | (high << 8)));
                }
            } else {
                // Without a correction the plain bytes are copied as they are: a length byte of
                // 0x03 copies 5 characters.
                for (length += 2; length > 0 && out.size() < nameSize; --length) {
                    out.push_back(name[out.size()]);
                }
            }
            break;
        }
        }
    }
    return out;
}

// Only the most recent salt's key is cached. A matching salt returns that key without spending
// budget, and a new salt replaces the cached one.
bool Rar4Reader::keyForSalt(const std::uint8_t salt[8], Rar4Key& key) {
    if (haveCachedKey_ && std::memcmp(cachedSalt_.data(), salt, kSaltSize) == 0) {
        key = cachedKey_;
        return true;
    }
    if (!deriveRar4Key(password_, salt, budget_, cachedKey_)) {
        return false;
    }
    std::memcpy(cachedSalt_.data(), salt, kSaltSize);
    haveCachedKey_ = true;
    key = cachedKey_;
    return true;
}

Status Rar4Reader::readHeaderBytes(std::uint64_t offset, std::vector<std::uint8_t>& header,
                                   std::uint64_t& headerEnd, std::size_t headerLimit) {
    const std::uint64_t fileSize = source_.size();
    if (!decrypting_) {
        // Plain header: the base 7 bytes tell its size.
        if (offset > fileSize || fileSize - offset < kBaseHeaderSize) {
            return Status::Damaged;
        }
        std::uint8_t base[kBaseHeaderSize];
        if (!source_.readAt(offset, base, kBaseHeaderSize)) {
            return Status::ReadError;
        }
        // Bytes 5-6 hold the header size in little-endian order, and that size includes the 7 base
        // bytes.
        std::size_t size = base[5] | (base[6] << 8);
        // The header must be at least the base, must lie within the file and must not exceed
        // headerLimit, which keeps a hostile size from forcing a large read.
        if (size < kBaseHeaderSize || size > fileSize - offset || size > headerLimit) {
            return Status::Damaged;
        }
        header.assign(base, base + kBaseHeaderSize);
        header.resize(size);
        if (!source_.readAt(offset + kBaseHeaderSize, header.data() + kBaseHeaderSize,
                            size - kBaseHeaderSize)) {
            return Status::ReadError;
        }
        headerEnd = offset + size;
        return Status::Ok;
    }
    // Encrypted header: an 8-byte salt, then the header in AES-128-CBC, padded to 16.
    if (offset > fileSize || fileSize - offset < kSaltSize + kAesBlock) {
        return Status::Damaged;
    }
    std::uint8_t salt[kSaltSize];
    std::uint8_t first[kAesBlock];
    if (!source_.readAt(offset, salt, kSaltSize) ||
        !source_.readAt(offset + kSaltSize, first, kAesBlock)) {
        return Status::ReadError;
    }
    Rar4Key key;
    if (!keyForSalt(salt, key)) {
        // A key refused by the budget, or one that could not be derived, leaves the header
        // unreadable.
        return Status::Unsupported;
    }
    std::uint8_t plain[kAesBlock];
    // Only the first block is decrypted at first, to learn the header size before the whole padded
    // header is read.
    if (!crypto::aesCbcDecrypt(key.key.data(), 16, key.iv.data(), first, kAesBlock, plain)) {
        return Status::Unsupported;
    }
    std::size_t size = plain[5] | (plain[6] << 8);
    // Rounds up to whole blocks: a size of 30 gives 32, and a size of 7 gives 16.
    std::size_t padded = (size + kAesBlock - 1) / kAesBlock * kAesBlock;
    if (size < kBaseHeaderSize || padded > fileSize - offset - kSaltSize) {
        // A nonsense size in the first encrypted header is taken to mean a wrong password; the
        // same fault in a later header is damage. The subtraction cannot wrap, because at least 24
        // bytes were checked to remain.
        return firstEncryptedHeader_ ? Status::BadPassword : Status::Damaged;
    }
    std::vector<std::uint8_t> cipher(padded);
    // The first block is read again, so the whole header decrypts in one pass from the same IV.
    if (!source_.readAt(offset + kSaltSize, cipher.data(), padded)) {
        return Status::ReadError;
    }
    header.resize(padded);
    if (!crypto::aesCbcDecrypt(key.key.data(), 16, key.iv.data(), cipher.data(), padded,
                               header.data())) {
        return Status::Unsupported;
    }
    header.resize(size);
    // headerEnd counts the padded length, so the next block begins after the padding.
    headerEnd = offset + kSaltSize + padded;
    return Status::Ok;
}

Status Rar4Reader::readBlock(std::uint64_t offset, Block& b, std::size_t headerLimit) {
    b = Block{};
    b.offset = offset;
    std::uint64_t headerEnd = 0;
    Status s = readHeaderBytes(offset, b.header, headerEnd, headerLimit);
    if (s != Status::Ok) {
        return s;
    }
    const auto& h = b.header;
    b.type = h[2];
    b.flags = static_cast<std::uint16_t>(h[3] | (h[4] << 8));
    bool crcOk = headerCrc(h.data(), h.size()) == storedCrc(h);
    // An old main header's CRC may cover only its fixed part, not the comment inside it.
    if (!crcOk && b.type == kTypeMain && h.size() > kMainHeaderSize) {
        // The fallbacks run only when the full-header CRC fails. This one covers an old main
        // header whose CRC spans only its 13 fixed bytes.
        crcOk = headerCrc(h.data(), kMainHeaderSize) == storedCrc(h);
    }
    if (std::size_t covered = fileHeaderWithoutComment(h, b.type, b.flags); !crcOk && covered) {
        // An old file header whose CRC spans the fixed fields and the name, and not the comment
        // after them.
        crcOk = headerCrc(h.data(), covered) == storedCrc(h);
    }
    if (!crcOk) {
        // Until one encrypted header has passed its CRC, a mismatch is blamed on the password;
        // after that, a mismatch is Damaged.
        return decrypting_ && firstEncryptedHeader_ ? Status::BadPassword : Status::Damaged;
    }
    if (decrypting_) {
        firstEncryptedHeader_ = false;
    }

    ByteCursor c(h.data(), h.size());
    c.skip(kBaseHeaderSize);
    std::uint64_t dataSize = 0;
    if (b.type == kTypeFile || b.type == kTypeNewSub) {
        // The cursor makes this read safe even on a short header; the size test right after it
        // rejects a header shorter than the 32 fixed bytes.
        std::uint64_t packLow = c.u32();
        if (h.size() < kFileHeaderSize) {
            return Status::Damaged;
        }
        dataSize = packLow;
        if (b.flags & kFileLarge) {
            if (h.size() < kFileHeaderSize + 8) {
                return Status::Damaged;
            }
            std::uint64_t high =
                h[32] | (h[33] << 8) | (h[34] << 16) | (static_cast<std::uint64_t>(h[35]) << 24);
            dataSize |= high << 32;
        }
    } else if (b.flags & kBlockLong) {
        // Other block types carry data only when kBlockLong is set; without it, dataSize stays 0.
        dataSize = c.u32();
        if (c.failed()) {
            return Status::Damaged;
        }
    }
    const std::uint64_t fileSize = source_.size();
    // When the data runs past the end of the file, nextOffset is set one byte past that end.
    // next() then returns this entry and reports Damaged on its following call.
    if (dataSize > fileSize - headerEnd && fileSize >= headerEnd) {
        // The data runs past the end of the file: the entry is still listed, the walk
        // ends there.
        b.nextOffset = fileSize + 1;
    } else {
        b.nextOffset = headerEnd + dataSize;
    }
    // When headers are encrypted, the data begins after the header's padding.
    b.dataOffset = headerEnd;
    b.dataSize = dataSize;
    return Status::Ok;
}

Status Rar4Reader::parseMain(const Block& b) {
    if (b.type != kTypeMain || b.header.size() < kMainHeaderSize) {
        return Status::Damaged;
    }
    info_.volume = b.flags & kMainVolume;
    info_.locked = b.flags & kMainLocked;
    info_.solid = b.flags & kMainSolid;
    info_.encryptedHeaders = b.flags & kMainPassword;
    info_.firstVolume = b.flags & kMainFirstVolume;
    // An old comment embedded at byte 13 is queued in pending_, so next() returns it before
    // reading any further block.
    if ((b.flags & kMainComment) && b.header.size() >= kMainHeaderSize + kCommentHeaderSize) {
        Entry comment;
        if (parseOldComment(b.header.data() + kMainHeaderSize, b.header.size() - kMainHeaderSize,
                            b.offset + kMainHeaderSize, EntryKind::ArchiveComment, comment)) {
            pending_.push_back(comment);
        }
    }
    return Status::Ok;
}

Status Rar4Reader::open(std::uint64_t signatureOffset, const std::optional<std::string>& password,
                        std::size_t headerLimit) {
    info_ = ArchiveInfo{};
    info_.format = Format::Rar4;
    // Any signature not found at offset 0 counts as a self-extracting archive.
    info_.sfx = signatureOffset != 0;
    std::uint8_t sig[sizeof kRar4Signature];
    if (!source_.readAt(signatureOffset, sig, sizeof sig) ||
        std::memcmp(sig, kRar4Signature, sizeof sig) != 0) {
        return Status::NotArchive;
    }
    // The main header itself is never encrypted.
    decrypting_ = false;
    Block main;
    Status s = readBlock(signatureOffset + sizeof kRar4Signature, main, headerLimit);
    if (s != Status::Ok) {
        return s;
    }
    if (main.type == kTypeFile) {
        // No main header: the entries start right after the marker; list them as they are.
        position_ = main.offset;
    } else {
        s = parseMain(main);
        if (s != Status::Ok) {
            return s;
        }
        position_ = main.nextOffset;
    }
    if (password) {
        // Converted once here; every key derived for a header uses this UTF-16 form.
        password_ = cp936ToWide(*password);
        havePassword_ = true;
    }
    if (info_.encryptedHeaders && !havePassword_) {
        // open fails with position_ already set, and next() keeps refusing on the same test.
        return Status::NeedPassword;
    }
    // From here on, readBlock decrypts every header it reads.
    decrypting_ = info_.encryptedHeaders;
    return Status::Ok;
}

Status Rar4Reader::parseEnd(const Block& b) {
    ByteCursor c(b.header.data(), b.header.size());
    c.skip(kBaseHeaderSize);
    info_.moreVolumes = (b.flags & kEndNextVolume) != 0;
    if (b.flags & kEndDataCrc) {
        // The data CRC is skipped only to reach the volume number after it.
        c.u32();
    }
    if (b.flags & kEndVolumeNumber) {
        // A 16-bit number counted from 0; ArchiveReader::volumeNumber adds 1 to it.
        std::uint16_t number = c.u16();
        if (!c.failed()) {
            info_.hasVolumeNumber = true;
            info_.volumeNumber = number;
        }
    }
    // Always End, which closes the walk even though the block itself read fine.
    return Status::End;
}

Status Rar4Reader::parseFile(const Block& b, Entry& e) {
    const auto& h = b.header;
    ByteCursor c(h.data(), h.size());
    c.skip(kBaseHeaderSize);
    std::uint64_t packLow = c.u32();
    std::uint64_t unpLow = c.u32();
    std::uint8_t host = c.u8();
    std::uint32_t fileCrc = c.u32();
    std::uint32_t time = c.u32();
    std::uint8_t version = c.u8();
    std::uint8_t method = c.u8();
    std::uint16_t nameSize = c.u16();
    std::uint32_t attributes = c.u32();
    std::uint64_t packHigh = 0;
    std::uint64_t unpHigh = 0;
    bool large = b.flags & kFileLarge;
    if (large) {
        packHigh = c.u32();
        unpHigh = c.u32();
    }
    const std::uint8_t* name = c.bytes(nameSize);
    // The cursor is checked once, after the name. An empty name is treated as damage.
    if (c.failed() || nameSize == 0) {
        return Status::Damaged;
    }

    e = Entry{};
    e.hostOs = hostFromByte(host);
    e.attributes = attributes;
    e.hasDosTime = true;
    e.dosTime = time;
    e.hasCrc = true;
    e.crc32 = fileCrc;
    e.unpackVersion = version;
    e.method = method >= kMethodBase ? method - kMethodBase : method;
    if (e.method > kMaxMethod) {
        // Any method above 5 becomes 6, a single value for an unknown method: 0x37 gives 7, which
        // becomes 6.
        e.method = kMaxMethod + 1;
    }
    e.packedSize = packLow | (packHigh << 32);
    e.unpackedSize = unpLow | (unpHigh << 32);
    // All ones in the high half (large files) or in the low half marks a size that is not known.
    e.unpackedSizeKnown = large ? unpHigh != 0xFFFFFFFF : unpLow != 0xFFFFFFFF;
    e.dataOffset = b.dataOffset;
    e.splitBefore = b.flags & kFileSplitBefore;
    e.splitAfter = b.flags & kFileSplitAfter;
    e.solid = b.flags & kFileSolid;
    e.encryption.encrypted = b.flags & kFileEncrypted;
    unsigned dictBits = (b.flags & kFileDictionaryMask) >> kFileDictionaryShift;

    // A NUL splits the plain name from the encoded Unicode form that follows it.
    const std::uint8_t* nul = static_cast<const std::uint8_t*>(std::memchr(name, 0, nameSize));
    if ((b.flags & kFileUnicode) && nul) {
        std::size_t plainSize = static_cast<std::size_t>(nul - name);
        e.rawName.assign(reinterpret_cast<const char*>(name), plainSize);
        // Example: a 20-byte name with its NUL at index 8 has an 8-byte plain part and 11 encoded
        // bytes.
        e.unicodeName = decodeRar4UnicodeName(name, plainSize, nul + 1, nameSize - plainSize - 1);
        // An empty decode leaves only the raw name.
        e.hasUnicodeName = !e.unicodeName.empty();
    } else if (b.flags & kFileUnicode) {
        // No plain part: the whole name is UTF-8.
        e.rawName.assign(reinterpret_cast<const char*>(name), nameSize);
        e.unicodeName = utf8ToWide(e.rawName);
        e.hasUnicodeName = true;
    } else {
        // Without the Unicode flag, the name is cut at its first NUL, if it has one.
        e.rawName.assign(reinterpret_cast<const char*>(name), nul ? nul - name : nameSize);
        takeUnixNameAsUtf8(e);
    }

    std::string subData;
    if (b.type == kTypeNewSub) {
        // For a service header, the bytes after the name, minus a trailing salt, are sub-data; STM
        // takes its stream name from them.
        std::size_t rest = c.remaining();
        std::size_t saltPart = (b.flags & kFileSalt) ? kSaltSize : 0;
        if (rest > saltPart) {
            subData = c.text(rest - saltPart);
        }
    }
    // An old comment embedded after the name is queued in pending_, so next() returns it right
    // after this file entry.
    if (b.type == kTypeFile && (b.flags & kFileComment) && c.remaining() >= kCommentHeaderSize) {
        Entry comment;
        std::size_t at = c.position();
        if (parseOldComment(h.data() + at, h.size() - at, b.offset + at, EntryKind::FileComment,
                            comment)) {
            pending_.push_back(comment);
            // The skip moves past the comment so that a salt, if present, is read after it.
            // parseOldComment already made sure the block fits in the header.
            c.skip(kCommentHeaderSize + comment.packedSize);
        }
    }
    if (b.flags & kFileSalt) {
        const std::uint8_t* salt = c.bytes(kSaltSize);
        // A salt flag without 8 bytes left is treated as damage.
        if (!salt) {
            return Status::Damaged;
        }
        e.encryption.hasSalt = true;
        std::memcpy(e.encryption.salt.data(), salt, kSaltSize);
    }

    if (b.type == kTypeFile) {
        // A directory is recognised by dictionary bits of 7, or by attribute bits that fit the
        // host.
        bool dir = dictBits == kFileDictionaryDirectory;
        if (hasDosAttributes(e.hostOs) && (attributes & kDosDirectory)) {
            dir = true;
        }
        if (e.hostOs == HostOs::Unix && (attributes & kUnixTypeMask) == kUnixDirectory) {
            dir = true;
        }
        e.kind = dir ? EntryKind::Directory : EntryKind::File;
        // Example: dictionary bits of 3 give 64 KiB << 3 = 512 KiB; directories get 0.
        e.dictionarySize = dictBits == kFileDictionaryDirectory ? 0 : kBaseDictionary << dictBits;
        // From here on, a CMT block or old comment block is taken as a file comment rather than
        // the archive comment.
        sawFile_ = true;
        return Status::Ok;
    }
    // Unlike a file header, a service header whose bits read 7 gets 64 KiB rather than 0.
    e.dictionarySize = kBaseDictionary << (dictBits == kFileDictionaryDirectory ? 0 : dictBits);
    if (e.rawName == "CMT") {
        e.kind = sawFile_ ? EntryKind::FileComment : EntryKind::ArchiveComment;
    } else if (e.rawName == "STM") {
        e.kind = EntryKind::Stream;
        e.streamName = subData;
        if (!e.streamName.empty() && e.streamName[0] == ':') {
            // The stream name is kept without its leading colon.
            e.streamName.erase(0, 1);
        }
    } else {
        e.kind = EntryKind::OtherService;
    }
    return Status::Ok;
}

Status Rar4Reader::next(Entry& out) {
    // Queued comments go out before any further block is read, which keeps each one right after
    // the header that held it.
    if (!pending_.empty()) {
        out = pending_.front();
        pending_.pop_front();
        return Status::Ok;
    }
    if (finished_) {
        return Status::End;
    }
    if (info_.encryptedHeaders && !havePassword_) {
        return Status::NeedPassword;
    }
    // Every step moves position_ forward by at least the 7-byte base header.
    while (true) {
        const std::uint64_t fileSize = source_.size();
        // Reaching exactly the end of the file ends the walk cleanly, even without an end block.
        if (position_ == fileSize) {
            finished_ = true;
            return Status::End;
        }
        if (position_ > fileSize) {
            finished_ = true;
            return Status::Damaged;
        }
        Block b;
        Status s = readBlock(position_, b);
        if (s != Status::Ok) {
            finished_ = true;
            return s;
        }
        // position_ advances before the switch, so a skipped block or a comment block resumes at
        // the block after it.
        position_ = b.nextOffset;
        switch (b.type) {
        case kTypeFile:
        case kTypeNewSub: {
            Status fs = parseFile(b, out);
            if (fs != Status::Ok) {
                // A file or service header that cannot be parsed ends the walk.
                finished_ = true;
            }
            return fs;
        }
        case kTypeComment: {
            Entry comment;
            // A standalone comment block takes its kind from whether a file has been seen yet. One
            // that does not parse is skipped.
            if (parseOldComment(b.header.data(), b.header.size(), b.offset,
                                sawFile_ ? EntryKind::FileComment : EntryKind::ArchiveComment,
                                comment)) {
                out = comment;
                return Status::Ok;
            }
            continue;
        }
        case kTypeEnd:
            finished_ = true;
            return parseEnd(b);
        case kTypeMarker:
        case kTypeMain:
        default:
            continue; // blocks a lister has no use for
        }
    }
}

} // namespace myrar
