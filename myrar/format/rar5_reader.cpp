/*
 * Reads RAR5 archive headers from a ByteSource and turns file and service headers into Entry
 * values. open checks the signature and may read an encryption header, which derives keys from the
 * password. It then requires the main header, fills info_ and sets position_. next walks headers
 * from position_, stopping at the end header, at the exact end of the file, or at the first error;
 * it must follow a successful open. readRaw fetches one header's bytes (decrypting once
 * decrypting_ is set), readHeader checks the CRC and splits the common fields, and parseFile
 * decodes a body and its extra records. firstEncryptedHeader_ makes the first decryption failure
 * read as BadPassword.
 */
#include "myrar/format/rar5_reader.h"

#include "myrar/checksum/crc32.h"
#include "myrar/crypto/crypto.h"
#include "myrar/format/byte_cursor.h"
#include "myrar/text/text_codec.h"

#include <cstring>

namespace myrar {

namespace {

// Header type codes. An encryption header is handled only by open; next steps over any type other
// than file, service and end.
constexpr std::uint64_t kTypeMain = 1;
constexpr std::uint64_t kTypeFile = 2;
constexpr std::uint64_t kTypeService = 3;
constexpr std::uint64_t kTypeEncryption = 4;
constexpr std::uint64_t kTypeEnd = 5;

// Flags of every header.
constexpr std::uint64_t kHeaderExtra = 0x0001;
// When set, a data size vint follows and that many data bytes come after the header, so nextOffset
// steps past them.
constexpr std::uint64_t kHeaderData = 0x0002;
constexpr std::uint64_t kHeaderSplitBefore = 0x0008;
constexpr std::uint64_t kHeaderSplitAfter = 0x0010;

// Main header archive flags.
constexpr std::uint64_t kArchiveVolume = 0x0001;
// A volume number vint follows the main flags only when this bit is set; a volume without it is
// taken as volume 0.
constexpr std::uint64_t kArchiveVolumeNumber = 0x0002;
constexpr std::uint64_t kArchiveSolid = 0x0004;
constexpr std::uint64_t kArchiveRecovery = 0x0008;
constexpr std::uint64_t kArchiveLocked = 0x0010;

// File header flags.
constexpr std::uint64_t kFileDirectory = 0x0001;
constexpr std::uint64_t kFileUnixTime = 0x0002;
constexpr std::uint64_t kFileCrc = 0x0004;
constexpr std::uint64_t kFileUnknownSize = 0x0008;

// Compression information bits.
constexpr std::uint64_t kCompVersionMask = 0x3F;
// The compression word: version in bits 0-5, solid at bit 6, method in bits 7-9, dictionary power
// in bits 10-14, and a fraction in bits 15-19.
constexpr std::uint64_t kCompSolid = 0x40;
constexpr unsigned kCompMethodShift = 7;
constexpr std::uint64_t kCompMethodMask = 0x7;
constexpr unsigned kCompDictShift = 10;
constexpr std::uint64_t kCompDictMask = 0x1F;
constexpr unsigned kCompDictFractionShift = 15;
constexpr std::uint64_t kCompDictFractionMask = 0x1F;
constexpr std::uint64_t kBaseDictionary = 128 * 1024;

// Extra record types of file and service headers.
constexpr std::uint64_t kExtraEncryption = 1;
constexpr std::uint64_t kExtraHash = 2;
constexpr std::uint64_t kExtraTime = 3;
constexpr std::uint64_t kExtraVersion = 4;
constexpr std::uint64_t kExtraServiceData = 7;

constexpr std::uint64_t kHashBlake2 = 0;
constexpr std::uint64_t kTimeUnix = 0x0001;
constexpr std::uint64_t kTimeModified = 0x0002;
constexpr std::uint64_t kEncryptionCheck = 0x0001;
constexpr std::uint64_t kEncryptionTweaked = 0x0002;
constexpr std::uint64_t kEndNotLast = 0x0001;

constexpr std::uint64_t kHostWindows = 0;
constexpr std::uint64_t kHostUnix = 1;

constexpr std::size_t kCrcSize = 4;
constexpr std::size_t kMaxSizeField = 3; // the header size fits in 3 vint bytes
constexpr std::size_t kAesBlock = 16;
constexpr std::size_t kSaltSize = 16;
constexpr std::size_t kCheckSize = 12;
// Seconds between the FILETIME epoch and the Unix epoch. kFileTimeTicks is the number of 100-ns
// FILETIME ticks in one second.
constexpr std::int64_t kFileTimeToUnix = 11644473600LL;
constexpr std::uint64_t kFileTimeTicks = 10000000;

// Parses the header size field; false when it is malformed.
bool sizeField(const std::uint8_t* p, std::size_t n, std::uint64_t& size, std::size_t& len) {
    // Confines the cursor to at most three bytes, or fewer when fewer remain, so the size vint can
    // never be taken from bytes past the field.
    ByteCursor c(p, n < kMaxSizeField ? n : kMaxSizeField);
    size = c.vint();
    len = c.position();
    return !c.failed();
}

} // namespace

// Returns the CRC, size field and header in raw, with the padding removed. end is set past the
// header, including the IV and padding when encrypted, which is where the data area begins.
Status Rar5Reader::readRaw(std::uint64_t offset, std::vector<std::uint8_t>& raw, std::uint64_t& end,
                           std::uint64_t headerLimit) {
    const std::uint64_t fileSize = source_.size();
    if (offset > fileSize) {
        return Status::Damaged;
    }
    const std::uint64_t left = fileSize - offset;
    // Plain headers: peek at up to 7 bytes (4 CRC bytes plus at most 3 size bytes) to learn the
    // total length before reading it all.
    if (!decrypting_) {
        std::uint8_t start[kCrcSize + kMaxSizeField] = {};
        std::size_t got = left < sizeof start ? static_cast<std::size_t>(left) : sizeof start;
        // The CRC plus at least one size byte is the least that can hold a header.
        if (got < kCrcSize + 1) {
            return Status::Damaged;
        }
        if (!source_.readAt(offset, start, got)) {
            return Status::ReadError;
        }
        std::uint64_t size = 0;
        std::size_t len = 0;
        if (!sizeField(start + kCrcSize, got - kCrcSize, size, len) || size == 0 ||
            size > headerLimit) {
            return Status::Damaged;
        }
        // For example, size 30 with a 1-byte size field gives 4 + 1 + 30 = 35 bytes.
        std::uint64_t total = kCrcSize + len + size;
        if (total > left) {
            return Status::Damaged;
        }
        raw.resize(static_cast<std::size_t>(total));
        if (!source_.readAt(offset, raw.data(), raw.size())) {
            return Status::ReadError;
        }
        end = offset + total;
        return Status::Ok;
    }
    // Encrypted: a 16-byte IV, then CRC, size and header in AES-256-CBC, padded to 16.
    const Status wrong = firstEncryptedHeader_ ? Status::BadPassword : Status::Damaged;
    // At least the IV and one cipher block must remain. This also keeps left - kAesBlock below
    // from wrapping.
    if (left < 2 * kAesBlock) {
        return Status::Damaged;
    }
    std::uint8_t iv[kAesBlock];
    std::uint8_t first[kAesBlock];
    if (!source_.readAt(offset, iv, kAesBlock) ||
        !source_.readAt(offset + kAesBlock, first, kAesBlock)) {
        return Status::ReadError;
    }
    std::uint8_t plain[kAesBlock];
    // In CBC mode, the first block decrypts with the IV alone, which reveals the size field before
    // the whole header is read.
    if (!crypto::aesCbcDecrypt(keys_.key.data(), 32, iv, first, kAesBlock, plain)) {
        return Status::Unsupported;
    }
    std::uint64_t size = 0;
    std::size_t len = 0;
    if (!sizeField(plain + kCrcSize, kAesBlock - kCrcSize, size, len) || size == 0 ||
        size > headerLimit) {
        return wrong;
    }
    std::uint64_t total = kCrcSize + len + size;
    // Rounds up to the AES block. For example, total 35 becomes 48, and end is offset + 16 + 48.
    std::uint64_t padded = (total + kAesBlock - 1) / kAesBlock * kAesBlock;
    if (padded > left - kAesBlock) {
        return wrong;
    }
    std::vector<std::uint8_t> cipher(static_cast<std::size_t>(padded));
    // Reads again from the first cipher block, so the whole run decrypts under the same IV.
    if (!source_.readAt(offset + kAesBlock, cipher.data(), cipher.size())) {
        return Status::ReadError;
    }
    raw.resize(cipher.size());
    if (!crypto::aesCbcDecrypt(keys_.key.data(), 32, iv, cipher.data(), cipher.size(),
                               raw.data())) {
        return Status::Unsupported;
    }
    // Drops the padding, so raw has the same layout as in the plain path.
    raw.resize(static_cast<std::size_t>(total));
    end = offset + kAesBlock + padded;
    return Status::Ok;
}

Status Rar5Reader::readHeader(std::uint64_t offset, Header& h, std::uint64_t headerLimit) {
    h = Header{};
    h.offset = offset;
    std::vector<std::uint8_t> raw;
    std::uint64_t end = 0;
    Status s = readRaw(offset, raw, end, headerLimit);
    if (s != Status::Ok) {
        return s;
    }
    // The stored CRC is little-endian.
    std::uint32_t stored =
        raw[0] | (raw[1] << 8) | (raw[2] << 16) | (static_cast<std::uint32_t>(raw[3]) << 24);
    // The CRC covers the size field and the header, not the CRC bytes themselves.
    if (crc32(0, raw.data() + kCrcSize, raw.size() - kCrcSize) != stored) {
        return decrypting_ && firstEncryptedHeader_ ? Status::BadPassword : Status::Damaged;
    }
    if (decrypting_) {
        firstEncryptedHeader_ = false;
    }

    std::uint64_t size = 0;
    std::size_t len = 0;
    // readRaw has already validated this field, so the result needs no check here.
    sizeField(raw.data() + kCrcSize, raw.size() - kCrcSize, size, len);
    h.bytes.assign(raw.begin() + static_cast<std::ptrdiff_t>(kCrcSize + len), raw.end());
    ByteCursor c(h.bytes.data(), h.bytes.size());
    h.type = c.vint();
    h.flags = c.vint();
    // The extra area sits at the end of the header bytes. Its size must fit in what remains after
    // these fields.
    std::uint64_t extraSize = (h.flags & kHeaderExtra) ? c.vint() : 0;
    std::uint64_t dataSize = (h.flags & kHeaderData) ? c.vint() : 0;
    if (c.failed() || extraSize > c.remaining()) {
        return Status::Damaged;
    }
    h.bodyStart = c.position();
    // The type-specific body lies between bodyStart and extraStart.
    h.extraStart = h.bytes.size() - static_cast<std::size_t>(extraSize);
    h.dataOffset = end;
    h.dataSize = dataSize;
    const std::uint64_t fileSize = source_.size();
    // end never exceeds fileSize here. A data area that runs past the file sets nextOffset to
    // fileSize + 1, so next reports Damaged. This also avoids overflow in end + dataSize.
    h.nextOffset = dataSize > fileSize - end ? fileSize + 1 : end + dataSize;
    return Status::Ok;
}

Status Rar5Reader::parseEncryption(const Header& h, const std::optional<std::string>& password) {
    ByteCursor c(h.bytes.data() + h.bodyStart, h.extraStart - h.bodyStart);
    std::uint64_t version = c.vint();
    std::uint64_t flags = c.vint();
    unsigned kdfLog2 = c.u8();
    const std::uint8_t* salt = c.bytes(kSaltSize);
    // The 12-byte password check is present only when its flag is set.
    const std::uint8_t* check = (flags & kEncryptionCheck) ? c.bytes(kCheckSize) : nullptr;
    if (c.failed()) {
        return Status::Damaged;
    }
    // Only version 0 is read. The KDF limit bounds the cost of deriving keys.
    if (version != 0 || kdfLog2 > kRar5MaxKdfLog2) {
        return Status::Unsupported;
    }
    // Set before the password test, so a NeedPassword caller still learns that the headers are
    // encrypted.
    info_.encryptedHeaders = true;
    if (!password) {
        return Status::NeedPassword;
    }
    // The password bytes are read as code page 936, then converted to UTF-8 before key derivation.
    if (!deriveRar5Keys(wideToUtf8(cp936ToWide(*password)), salt, kdfLog2, budget_, keys_)) {
        return Status::Unsupported;
    }
    // Compares the first 8 bytes only when rar5CheckIsSound accepts the stored check. Otherwise a
    // wrong password shows up as BadPassword at the first encrypted header's CRC.
    if (check && rar5CheckIsSound(check) && std::memcmp(check, keys_.check.data(), 8) != 0) {
        return Status::BadPassword;
    }
    // The encryption header itself was plain. Every header after it is read through the AES path.
    decrypting_ = true;
    return Status::Ok;
}

Status Rar5Reader::parseMain(const Header& h) {
    ByteCursor c(h.bytes.data() + h.bodyStart, h.extraStart - h.bodyStart);
    std::uint64_t flags = c.vint();
    info_.volume = flags & kArchiveVolume;
    info_.solid = flags & kArchiveSolid;
    info_.locked = flags & kArchiveLocked;
    if (flags & kArchiveVolumeNumber) {
        info_.hasVolumeNumber = true;
        info_.volumeNumber = c.vint();
    } else if (info_.volume) {
        info_.hasVolumeNumber = true;
        info_.volumeNumber = 0;
    }
    info_.firstVolume = info_.volume && info_.volumeNumber == 0;
    return c.failed() ? Status::Damaged : Status::Ok;
}

Status Rar5Reader::open(std::uint64_t signatureOffset, const std::optional<std::string>& password,
                        std::uint64_t headerLimit) {
    info_ = ArchiveInfo{};
    info_.format = Format::Rar5;
    // Any signature not at offset 0 marks the archive as self-extracting.
    info_.sfx = signatureOffset != 0;
    std::uint8_t sig[sizeof kRar5Signature];
    if (!source_.readAt(signatureOffset, sig, sizeof sig) ||
        std::memcmp(sig, kRar5Signature, sizeof sig) != 0) {
        return Status::NotArchive;
    }
    // Cleared so the first header is read in plain, even when open is called again.
    decrypting_ = false;
    std::uint64_t offset = signatureOffset + sizeof kRar5Signature;
    Header h;
    Status s = readHeader(offset, h, headerLimit);
    if (s != Status::Ok) {
        return s;
    }
    if (h.type == kTypeEncryption) {
        s = parseEncryption(h, password);
        if (s != Status::Ok) {
            return s;
        }
        // The main header follows the encryption header and is decrypted with the new keys.
        offset = h.nextOffset;
        s = readHeader(offset, h, headerLimit);
        if (s != Status::Ok) {
            return s;
        }
    }
    if (h.type != kTypeMain) {
        return Status::Damaged;
    }
    s = parseMain(h);
    // position_ is set even when parseMain reports damage.
    position_ = h.nextOffset;
    return s;
}

// Used for both file and service headers; only the kind decided at the end differs between them.
Status Rar5Reader::parseFile(const Header& h, Entry& e) {
    ByteCursor c(h.bytes.data() + h.bodyStart, h.extraStart - h.bodyStart);
    std::uint64_t fileFlags = c.vint();
    std::uint64_t unpackedSize = c.vint();
    std::uint64_t attributes = c.vint();
    // The modification time and CRC fields are present only when their flags are set.
    std::uint32_t mtime = (fileFlags & kFileUnixTime) ? c.u32() : 0;
    std::uint32_t crc = (fileFlags & kFileCrc) ? c.u32() : 0;
    std::uint64_t comp = c.vint();
    std::uint64_t host = c.vint();
    std::uint64_t nameSize = c.vint();
    if (c.failed() || nameSize > c.remaining()) {
        return Status::Damaged;
    }
    std::string name = c.text(static_cast<std::size_t>(nameSize));

    e = Entry{};
    e.rawName = name;
    e.unicodeName = utf8ToWide(name);
    e.hasUnicodeName = true;
    e.hostOs = host == kHostWindows ? HostOs::Windows
               : host == kHostUnix  ? HostOs::Unix
                                    : HostOs::Unknown;
    e.attributes = static_cast<std::uint32_t>(attributes);
    e.hasUnixTime = fileFlags & kFileUnixTime;
    e.unixTime = mtime;
    e.hasCrc = fileFlags & kFileCrc;
    e.crc32 = crc;
    e.unpackedSize = unpackedSize;
    // With the unknown-size flag set, unpackedSize is kept but marked unreliable.
    e.unpackedSizeKnown = !(fileFlags & kFileUnknownSize);
    e.packedSize = h.dataSize;
    e.dataOffset = h.dataOffset;
    e.splitBefore = h.flags & kHeaderSplitBefore;
    e.splitAfter = h.flags & kHeaderSplitAfter;
    std::uint64_t version = comp & kCompVersionMask;
    // Version code 0 maps to 50, 1 maps to 70, and any other value is kept as is.
    e.unpackVersion = version == 0 ? 50 : version == 1 ? 70 : static_cast<unsigned>(version);
    e.solid = comp & kCompSolid;
    e.method = static_cast<unsigned>((comp >> kCompMethodShift) & kCompMethodMask);
    unsigned dictBits = static_cast<unsigned>((comp >> kCompDictShift) & kCompDictMask);
    if (dictBits > 31) {
        dictBits = 31;
    }
    std::uint64_t dict = kBaseDictionary << dictBits;
    if (version >= 1) {
        // For example, dictBits 3 gives 128 KiB << 3 = 1 MiB. With version 1 and fraction 4, this
        // adds 1 MiB / 32 * 4 = 128 KiB, giving 1152 KiB.
        dict += dict / 32 * ((comp >> kCompDictFractionShift) & kCompDictFractionMask);
    }
    e.dictionarySize = dict;

    std::string serviceData;
    // Each extra record is a size vint, then that many bytes, starting with a type vint. Unknown
    // types are skipped whole.
    ByteCursor x(h.bytes.data() + h.extraStart, h.bytes.size() - h.extraStart);
    while (x.remaining() > 0) {
        std::uint64_t recordSize = x.vint();
        // A size of zero is rejected, so each pass consumes at least one byte and the loop ends.
        if (x.failed() || recordSize == 0 || recordSize > x.remaining()) {
            return Status::Damaged;
        }
        const std::uint8_t* record = x.bytes(static_cast<std::size_t>(recordSize));
        ByteCursor r(record, static_cast<std::size_t>(recordSize));
        std::uint64_t type = r.vint();
        if (type == kExtraEncryption) {
            r.vint(); // algorithm version: 0, AES-256
            std::uint64_t flags = r.vint();
            e.encryption.encrypted = true;
            e.encryption.kdfLog2 = r.u8();
            const std::uint8_t* salt = r.bytes(kSaltSize);
            const std::uint8_t* iv = r.bytes(kAesBlock);
            // A record too short for the salt or IV leaves these null, which counts as damage.
            if (!salt || !iv) {
                return Status::Damaged;
            }
            e.encryption.hasSalt = true;
            std::memcpy(e.encryption.salt.data(), salt, kSaltSize);
            std::memcpy(e.encryption.iv.data(), iv, kAesBlock);
            e.encryption.tweakedChecksums = flags & kEncryptionTweaked;
            if (flags & kEncryptionCheck) {
                const std::uint8_t* check = r.bytes(kCheckSize);
                if (!check) {
                    return Status::Damaged;
                }
                e.encryption.hasPasswordCheck = true;
                std::memcpy(e.encryption.passwordCheck.data(), check, kCheckSize);
            }
        } else if (type == kExtraHash) {
            std::uint64_t hashType = r.vint();
            const std::uint8_t* hash = r.bytes(32);
            // Only the presence of a BLAKE2 hash is noted; the hash bytes are not kept.
            if (hashType == kHashBlake2 && hash) {
                e.hasBlake2 = true;
            }
        } else if (type == kExtraTime) {
            std::uint64_t flags = r.vint();
            if (flags & kTimeModified) {
                if (flags & kTimeUnix) {
                    std::uint32_t t = r.u32();
                    if (!r.failed()) {
                        e.hasUnixTime = true;
                        e.unixTime = t;
                    }
                } else {
                    // A FILETIME counts 100-ns ticks. For example, 116444736000000000 / 10000000 -
                    // 11644473600 = 0.
                    std::uint64_t ft = r.u64();
                    if (!r.failed()) {
                        e.hasUnixTime = true;
                        e.unixTime =
                            static_cast<std::int64_t>(ft / kFileTimeTicks) - kFileTimeToUnix;
                    }
                }
            }
        } else if (type == kExtraVersion) {
            // A file version shows as ";n" after the name, as archivers list it.
            r.vint();
            // For example, fileVersion 3 turns "a.txt" into "a.txt;3"; version 0 leaves the name
            // unchanged.
            std::uint64_t fileVersion = r.vint();
            if (!r.failed() && fileVersion != 0) {
                std::string suffix = ";" + std::to_string(fileVersion);
                e.rawName += suffix;
                e.unicodeName += utf8ToWide(suffix);
            }
        } else if (type == kExtraServiceData) {
            // The last service-data record wins; for STM it holds the stream name.
            serviceData = r.text(r.remaining());
        }
    }

    if (h.type == kTypeFile) {
        e.kind = (fileFlags & kFileDirectory) ? EntryKind::Directory : EntryKind::File;
        if (e.kind == EntryKind::Directory) {
            // Directories carry no compressed data, so their dictionary size is reported as 0.
            e.dictionarySize = 0;
        }
        // sawFile_ marks that a file came first. A CMT service header before any file is the
        // archive comment; one after a file belongs to that file.
        sawFile_ = true;
        return Status::Ok;
    }
    if (name == "CMT") {
        e.kind = sawFile_ ? EntryKind::FileComment : EntryKind::ArchiveComment;
    } else if (name == "STM") {
        e.kind = EntryKind::Stream;
        e.streamName = serviceData;
        // A leading ':' is stripped from the stream name.
        if (!e.streamName.empty() && e.streamName[0] == ':') {
            e.streamName.erase(0, 1);
        }
    } else {
        e.kind = EntryKind::OtherService;
    }
    return Status::Ok;
}

Status Rar5Reader::next(Entry& out) {
    if (finished_) {
        return Status::End;
    }
    // Each header read moves position_ forward by at least its CRC and size fields.
    while (true) {
        const std::uint64_t fileSize = source_.size();
        // Stopping exactly at the file end counts as a normal End. Passing it means a data area
        // overran the file.
        if (position_ == fileSize) {
            finished_ = true;
            return Status::End;
        }
        if (position_ > fileSize) {
            finished_ = true;
            return Status::Damaged;
        }
        Header h;
        Status s = readHeader(position_, h);
        if (s != Status::Ok) {
            finished_ = true;
            return s;
        }
        // Advanced before parsing. Any error sets finished_, so later calls return End.
        position_ = h.nextOffset;
        if (h.type == kTypeFile || h.type == kTypeService) {
            s = parseFile(h, out);
            if (s != Status::Ok) {
                finished_ = true;
            }
            return s;
        }
        if (h.type == kTypeEnd) {
            finished_ = true;
            // A not-last flag on the end header means further volumes follow.
            ByteCursor c(h.bytes.data() + h.bodyStart, h.extraStart - h.bodyStart);
            std::uint64_t endFlags = c.vint();
            if (!c.failed()) {
                info_.moreVolumes = (endFlags & kEndNotLast) != 0;
            }
            return Status::End;
        }
        // Other header types are stepped over.
    }
}

} // namespace myrar
