/*
 * Builds RAR 4.x or RAR 5.0 archive bytes from an Archive description, for the tests. write picks
 * Rar4 or Rar5 by format. Each writer appends into `out` the SFX stub, the signature, a main
 * header, any comment, a header with data for every item plus its service headers, and an optional
 * end header. Once header encryption starts, each later header is zero-padded to 16 bytes and
 * AES-CBC encrypted, while data areas stay plain. saveFile writes the bytes to disk.
 */
#include "tests/support/rar_writer.h"

#include "myrar/checksum/crc32.h"
#include "myrar/crypto/crypto.h"
#include "myrar/crypto/rar_keys.h"
#include "myrar/text/text_codec.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>

namespace rar_writer {

namespace {

using Bytes = std::vector<std::uint8_t>;

// Appends the low n bytes of v, least significant first: put(b, 0x1234, 2) appends 34 12; bytes
// above n are dropped.
void put(Bytes& b, std::uint64_t v, int n) {
    for (int i = 0; i < n; ++i) {
        b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
}

void putBytes(Bytes& b, const std::string& s) {
    b.insert(b.end(), s.begin(), s.end());
}

// Seven bits per byte, low group first, with the top bit set on every byte but the last: 300
// becomes 0xAC 0x02. Zero still writes a single 0x00 because the loop runs once.
void putVint(Bytes& b, std::uint64_t v) {
    do {
        std::uint8_t byte = v & 0x7F;
        v >>= 7;
        if (v) {
            byte |= 0x80;
        }
        b.push_back(byte);
    } while (v);
}

std::uint32_t crcOf(const std::string& s) {
    return myrar::crc32(0, s.data(), s.size());
}

// A RAR4 unpacked size of all ones: the size was not known when the archive was made.
constexpr std::uint32_t kRar4UnknownSize = 0xFFFFFFFF;

// RAR4 headers take the first 8 bytes; RAR 5.0 key derivation and encryption records take all 16.
const std::uint8_t kSalt[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
// Written in front of every encrypted RAR 5.0 header, and stored in encryption records.
const std::uint8_t kIv[16] = {0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7,
                              0xA8, 0xA9, 0xAA, 0xAB, 0xAC, 0xAD, 0xAE, 0xAF};
// Passed to RAR 5.0 key derivation and stored in every encryption record, so a reader derives the
// same keys.
constexpr unsigned kKdfLog2 = 15;

// Zero-pads to a multiple of the 16-byte AES block: 17 bytes become 32, 16 stay 16, and empty
// stays empty.
Bytes padded(Bytes b) {
    b.resize((b.size() + 15) / 16 * 16, 0);
    return b;
}

// Days since 1970-01-01 of a civil date.
std::int64_t daysFromCivil(int y, unsigned m, unsigned d) {
    // Moves January and February to the end of the previous year. For 1970-01-01: y becomes 1969,
    // era 4, yoe 369, doy 306, doe 135080, and 4 * 146097 + 135080 - 719468 gives 0.
    y -= m <= 2;
    const int era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097LL + static_cast<std::int64_t>(doe) - 719468;
}

std::uint32_t dosToUnix(std::uint32_t t) {
    // Fields: year from 1980 in bits 25 up, month in 21-24, day in 16-20, hour in 11-15, minute in
    // 5-10, and halved seconds in 0-4. 0x00210000 (1980-01-01 00:00) gives 3652 days, so
    // 315532800.
    int year = static_cast<int>((t >> 25) + 1980);
    std::int64_t days = daysFromCivil(year, (t >> 21) & 0x0F, (t >> 16) & 0x1F);
    return static_cast<std::uint32_t>(days * 86400 + ((t >> 11) & 0x1F) * 3600 +
                                      ((t >> 5) & 0x3F) * 60 + (t & 0x1F) * 2);
}

// ---- RAR 4.x ----

struct Rar4 {
    const Archive& a;
    Bytes out;
    bool encrypt = false;
    myrar::Rar4Key key;
    // Bumped before use, so the first salted header gets 1.
    std::uint32_t saltsMade = 0;

    // crcCovers: how many bytes of the header its CRC covers; all when 0.
    void block(std::uint8_t type, std::uint16_t flags, const Bytes& body, const std::string& data,
               bool mayEncrypt = true, std::size_t crcCovers = 0) {
        // Layout: a 2-byte CRC placeholder, the type, 2-byte flags, and a 2-byte size counting the
        // 7 fixed bytes plus the body; the body follows.
        Bytes h;
        put(h, 0, 2);
        h.push_back(type);
        put(h, flags, 2);
        put(h, 7 + body.size(), 2);
        h.insert(h.end(), body.begin(), body.end());
        std::size_t covered = crcCovers == 0 ? h.size() : crcCovers;
        // The CRC is the low 16 bits of CRC-32 over the bytes after the CRC field, up to
        // `covered`; it is filled in only once the rest is laid out.
        std::uint16_t crc = static_cast<std::uint16_t>(myrar::crc32(0, h.data() + 2, covered - 2));
        h[0] = crc & 0xFF;
        h[1] = crc >> 8;
        // Encrypted headers are an 8-byte salt, then the AES-128-CBC ciphertext of the padded
        // header; the data area after them is written in the clear.
        if (encrypt && mayEncrypt) {
            std::uint8_t salt[8];
            std::copy(kSalt, kSalt + 8, salt);
            // With saltEachHeader, the counter's bytes overwrite the first four salt bytes and the
            // key is derived again, so each header gets its own salt and key. Otherwise the key
            // that write() derived with kSalt is reused.
            if (a.saltEachHeader) {
                ++saltsMade;
                std::memcpy(salt, &saltsMade, sizeof saltsMade);
                myrar::KeyBudget budget;
                myrar::deriveRar4Key(myrar::utf8ToWide(*a.headerPassword), salt, budget, key);
            }
            out.insert(out.end(), salt, salt + 8);
            Bytes p = padded(h);
            Bytes c(p.size());
            myrar::crypto::aesCbcEncrypt(key.key.data(), 16, key.iv.data(), p.data(), p.size(),
                                         c.data());
            out.insert(out.end(), c.begin(), c.end());
        } else {
            out.insert(out.end(), h.begin(), h.end());
        }
        putBytes(out, data);
    }

    // LHD_UNICODE name: code page 936 bytes, NUL, then every character as a full 16-bit
    // value (opcode 2), four to a flag byte.
    static std::string unicodeName(const std::u16string& wide, const std::string& plain) {
        // Groups of up to four characters are each led by 0xAA, whose four 2-bit fields all hold
        // opcode 2, and each character goes low byte first. "ab" becomes 'a' 'b' 0 0 0xAA 'a' 0
        // 'b' 0.
        std::string s = plain;
        s.push_back('\0');
        s.push_back('\0'); // high byte, unused by opcode 2
        for (std::size_t i = 0; i < wide.size(); i += 4) {
            s.push_back(static_cast<char>(0xAA));
            for (std::size_t j = i; j < i + 4 && j < wide.size(); ++j) {
                s.push_back(static_cast<char>(wide[j] & 0xFF));
                s.push_back(static_cast<char>(wide[j] >> 8));
            }
        }
        return s;
    }

    // An old-style comment block as it stands inside a main or file header: 13 header bytes
    // whose CRC covers the 11 after it, then the packed comment.
    static Bytes oldComment(const PackedComment& c, bool stored) {
        // After the CRC come type 0x75, zero flags, a size of 13 plus the packed length, the text
        // size, the version, the method (0x30 stored, 0x33 otherwise) and the low 16 bits of the
        // text's CRC-32.
        Bytes b;
        put(b, 0, 2);
        b.push_back(0x75);
        put(b, 0, 2);
        put(b, 13 + c.packed.size(), 2);
        put(b, c.text.size(), 2);
        b.push_back(c.version);
        b.push_back(stored ? 0x30 : 0x33);
        put(b, crcOf(c.text) & 0xFFFF, 2);
        // Taken before the packed bytes are appended, so the CRC covers only the 11 header bytes
        // after it.
        std::uint16_t crc = static_cast<std::uint16_t>(myrar::crc32(0, b.data() + 2, b.size() - 2));
        b[0] = crc & 0xFF;
        b[1] = crc >> 8;
        putBytes(b, c.packed);
        return b;
    }

    // The comment an old-layout file header carries, if any.
    static std::optional<Bytes> oldFileComment(const Item& it) {
        // A packed comment wins; a plain one is stored as its own packed form, with version 20.
        if (it.packedFileComment) {
            return oldComment(*it.packedFileComment, false);
        }
        if (it.fileComment) {
            return oldComment(PackedComment{*it.fileComment, *it.fileComment, 20}, true);
        }
        return std::nullopt;
    }

    void fileLike(std::uint8_t type, const std::string& nameField, std::uint16_t extraFlags,
                  const Item& it, const std::string& subData, const std::string& data,
                  std::uint64_t unpacked, std::uint64_t packed, std::uint8_t method) {
        // The old layout writes oldVersion as the version byte and sets only 0x04 when encrypted,
        // with no salt. It embeds a comment only in file headers (type 0x74), never in service
        // headers.
        const bool old = a.oldVersion != 0;
        // Either size past 32 bits sets 0x100 and appends both high halves after the attributes;
        // kRar4UnknownSize fits in 32 bits and does not.
        bool large = unpacked > 0xFFFFFFFFu || packed > 0xFFFFFFFFu;
        std::uint16_t flags = 0x8000 | extraFlags;
        if (large) {
            flags |= 0x100;
        }
        if (it.encrypted) {
            flags |= old ? 0x04 : 0x04 | 0x400;
        }
        std::optional<Bytes> comment = old && type == 0x74 ? oldFileComment(it) : std::nullopt;
        if (comment) {
            flags |= 0x08;
        }
        Bytes body;
        put(body, packed & 0xFFFFFFFF, 4);
        put(body, unpacked & 0xFFFFFFFF, 4);
        body.push_back(it.host == Host::Unix ? 3 : 2);
        put(body, crcOf(data), 4);
        put(body, it.dosTime, 4);
        body.push_back(static_cast<std::uint8_t>(old ? a.oldVersion : 29));
        body.push_back(method);
        put(body, nameField.size(), 2);
        put(body, it.attributes, 4);
        if (large) {
            put(body, packed >> 32, 4);
            put(body, unpacked >> 32, 4);
        }
        putBytes(body, nameField);
        // With an embedded comment, the header CRC stops after the name, leaving out the sub-data
        // and the comment; without one, block ignores this and covers the whole header.
        const std::size_t crcCovers = 7 + body.size();
        putBytes(body, subData);
        if (comment) {
            body.insert(body.end(), comment->begin(), comment->end());
        }
        // The new layout ends an encrypted file header with the first 8 bytes of kSalt.
        if (it.encrypted && !old) {
            body.insert(body.end(), kSalt, kSalt + 8);
        }
        block(type, flags, body, data, true, comment ? crcCovers : 0);
    }

    // Stored service header (type 0x7A): packed and unpacked sizes both equal data.size(), method
    // 0x30, attributes 0.
    void service(const std::string& name, const std::string& subData, const std::string& data) {
        Item it;
        it.attributes = 0;
        fileLike(0x7A, name, 0, it, subData, data, data.size(), data.size(), 0x30);
    }

    void write() {
        out.insert(out.end(), a.sfxStub.begin(), a.sfxStub.end());
        putBytes(out, std::string("Rar!\x1A\x07\x00", 7));
        std::uint16_t mainFlags = 0;
        if (a.volume) {
            mainFlags |= 0x01 | 0x10;
        }
        if (a.solid) {
            mainFlags |= 0x08;
        }
        if (a.firstVolume) {
            mainFlags |= 0x100;
        }
        if (a.headerPassword) {
            mainFlags |= 0x80;
        }
        // The main body is 6 zero bytes. An old-layout comment follows them under flag 0x02, with
        // the CRC limited to the first 13 bytes: 7 fixed plus these 6.
        Bytes mainBody(6, 0);
        const bool commentInMain = a.oldVersion != 0 && !a.comment.empty();
        if (commentInMain) {
            mainFlags |= 0x02;
            Bytes c = oldComment(PackedComment{a.comment, a.comment, 20}, true);
            mainBody.insert(mainBody.end(), c.begin(), c.end());
        }
        // The main header is never encrypted, and encrypt is switched on only afterwards. So when
        // headerPassword is set, every later header, the end header included, is encrypted.
        block(0x73, mainFlags, mainBody, "", false, commentInMain ? 13 : 0);
        if (a.headerPassword) {
            encrypt = true;
            myrar::KeyBudget budget;
            myrar::deriveRar4Key(myrar::utf8ToWide(*a.headerPassword), kSalt, budget, key);
        }
        // In the new layout, the archive comment is a CMT service header right after the main
        // header.
        if (!a.comment.empty() && a.oldVersion == 0) {
            service("CMT", "", a.comment);
        }
        bool first = true;
        for (const Item& it : a.items) {
            // Both the UTF-16 and code page 936 forms get '/' turned into '\\'.
            std::u16string wide = myrar::utf8ToWide(it.name);
            std::string plain = myrar::wideToCp936(wide);
            for (char& c : plain) {
                if (c == '/') {
                    c = '\\';
                }
            }
            for (char16_t& c : wide) {
                if (c == u'/') {
                    c = u'\\';
                }
            }
            std::uint16_t flags = 0;
            std::string nameField = plain;
            // storedName is written verbatim; rar4PlainName keeps the cp936 form alone. Otherwise
            // 0x200 is set and the field carries the Unicode form as well.
            if (it.storedName) {
                nameField = *it.storedName;
            } else if (!it.rar4PlainName) {
                flags |= 0x200;
                nameField = unicodeName(wide, plain);
            }
            if (it.directory) {
                flags |= 0xE0;
            }
            if (it.splitBefore) {
                flags |= 0x01;
            }
            if (it.splitAfter) {
                flags |= 0x02;
            }
            if (a.solid && !first) {
                flags |= 0x10;
            }
            // A declared size replaces the data's size and switches the method from 0x30 to 0x33,
            // but it.data is still written as given. unknownSize then forces the unpacked size to
            // all ones.
            std::uint64_t unpacked = it.declaredSize.value_or(it.data.size());
            std::uint64_t packed = it.declaredPacked.value_or(it.data.size());
            if (it.unknownSize) {
                unpacked = kRar4UnknownSize;
            }
            std::uint8_t method = it.declaredSize || it.declaredPacked ? 0x33 : 0x30;
            fileLike(0x74, nameField, flags, it, "", it.data, unpacked, packed, method);
            first = false;
            // The new-layout file comment and any stream follow their file as CMT and STM service
            // headers; the stream name goes in as sub-data.
            if (it.fileComment && a.oldVersion == 0) {
                service("CMT", "", *it.fileComment);
            }
            if (!it.streamName.empty()) {
                service("STM", it.streamName, "");
            }
        }
        if (!a.endBlock) {
            return;
        }
        Bytes body;
        // The end header sets 0x01 when more volumes follow; a volume also sets 0x08 and adds a
        // 2-byte volume number.
        std::uint16_t endFlags = a.moreVolumes ? 0x01 : 0;
        if (a.volume) {
            endFlags |= 0x08;
            put(body, a.volumeNumber, 2);
        }
        block(0x7B, endFlags, body, "");
    }
};

// ---- RAR 5.0 ----

struct Rar5 {
    const Archive& a;
    Bytes out;
    bool encrypt = false;
    myrar::Rar5Keys keys;

    // On disk: a CRC-32 over the vint size and the header, then the size, then the header. When
    // encrypting, the 16-byte kIv goes first, then the padded AES-256-CBC ciphertext; the data
    // area stays plain.
    void header(const Bytes& h, const std::string& data) {
        Bytes sized;
        putVint(sized, h.size());
        sized.insert(sized.end(), h.begin(), h.end());
        Bytes full;
        put(full, myrar::crc32(0, sized.data(), sized.size()), 4);
        full.insert(full.end(), sized.begin(), sized.end());
        if (encrypt) {
            out.insert(out.end(), kIv, kIv + 16);
            Bytes p = padded(full);
            Bytes c(p.size());
            myrar::crypto::aesCbcEncrypt(keys.key.data(), 32, kIv, p.data(), p.size(), c.data());
            out.insert(out.end(), c.begin(), c.end());
        } else {
            out.insert(out.end(), full.begin(), full.end());
        }
        putBytes(out, data);
    }

    // type, header flags, then the type-specific body and the extra area.
    // `declaredData` is the data size the header claims instead of data.size().
    void make(std::uint64_t type, std::uint64_t flags, const Bytes& body, const Bytes& extra,
              const std::string& data, bool hasData,
              std::optional<std::uint64_t> declaredData = std::nullopt) {
        // Flag 0x01 announces an extra area and 0x02 a data area; their sizes follow the flags in
        // that order, then the body and the extra bytes.
        Bytes h;
        putVint(h, type);
        if (!extra.empty()) {
            flags |= 0x01;
        }
        if (hasData) {
            flags |= 0x02;
        }
        putVint(h, flags);
        if (!extra.empty()) {
            putVint(h, extra.size());
        }
        if (hasData) {
            putVint(h, declaredData.value_or(data.size()));
        }
        h.insert(h.end(), body.begin(), body.end());
        h.insert(h.end(), extra.begin(), extra.end());
        header(h, data);
    }

    // The vint size counts the type and the content, but not the size itself.
    static void record(Bytes& extra, std::uint64_t type, const Bytes& content) {
        Bytes r;
        putVint(r, type);
        r.insert(r.end(), content.begin(), content.end());
        putVint(extra, r.size());
        extra.insert(extra.end(), r.begin(), r.end());
    }

    void fileLike(std::uint64_t type, const Item& it, const std::string& name,
                  std::uint64_t headerFlags, std::uint64_t comp, const Bytes& extraIn,
                  const std::string& data) {
        Bytes body;
        // 0x02 is always set, and 0x04 exactly when a CRC-32 is written, which is whenever there
        // is no BLAKE2 record.
        std::uint64_t fileFlags = 0x02;
        if (!it.blake2) {
            fileFlags |= 0x04;
        }
        if (it.directory) {
            fileFlags |= 0x01;
        }
        if (it.unknownSize) {
            fileFlags |= 0x08;
        }
        putVint(body, fileFlags);
        // The unpacked size may be declared, but the CRC is always taken over it.data.
        putVint(body, it.declaredSize.value_or(it.data.size()));
        putVint(body, it.attributes);
        put(body, dosToUnix(it.dosTime), 4);
        if (!it.blake2) {
            put(body, crcOf(it.data), 4);
        }
        putVint(body, comp);
        // Host 1 for Unix and 0 otherwise; the name goes in as given, slashes unchanged.
        putVint(body, it.host == Host::Unix ? 1 : 0);
        putVint(body, name.size());
        putBytes(body, name);
        Bytes extra = extraIn;
        if (it.blake2) {
            // Any 32 bytes: the listing shows only that a hash is there.
            Bytes hash;
            putVint(hash, 0);
            hash.insert(hash.end(), 32, 0xB2);
            record(extra, 2, hash);
        }
        // Encryption record (type 1): two zero vints, kKdfLog2, kSalt and kIv. It comes after any
        // caller records and the hash record.
        if (it.encrypted) {
            Bytes e;
            putVint(e, 0);
            putVint(e, 0);
            e.push_back(kKdfLog2);
            e.insert(e.end(), kSalt, kSalt + 16);
            e.insert(e.end(), kIv, kIv + 16);
            record(extra, 1, e);
        }
        // The data size written is declaredPacked when it is set.
        make(type, headerFlags, body, extra, data, true, it.declaredPacked);
    }

    void service(const std::string& name, const Bytes& extra, const std::string& data) {
        Item it;
        it.attributes = 0;
        it.data = data;
        // it.data equals the area, so the CRC and unpacked size are those of the data itself.
        fileLike(3, it, name, 0, 0, extra, data);
    }

    // A comment encrypted with AES-256 under the key of `password`, with its encryption record.
    void encryptedComment(const std::string& text, const std::string& password) {
        myrar::Rar5Keys commentKeys;
        myrar::KeyBudget budget;
        // Uses the same kSalt and kKdfLog2 that the encryption record stores, so the key can be
        // derived again from `password`.
        myrar::deriveRar5Keys(password, kSalt, kKdfLog2, budget, commentKeys);
        Bytes plain = padded(Bytes(text.begin(), text.end()));
        Bytes cipher(plain.size());
        myrar::crypto::aesCbcEncrypt(commentKeys.key.data(), 32, kIv, plain.data(), plain.size(),
                                     cipher.data());
        Item it;
        it.attributes = 0;
        // Size and CRC describe the plain text, while the area is the ciphertext: a 5-byte text
        // claims 5 unpacked bytes and writes 16.
        it.data = text;
        it.encrypted = true;
        fileLike(3, it, "CMT", 0, 0, {}, std::string(cipher.begin(), cipher.end()));
    }

    // The archive comment with its NUL, its size and CRC counting the NUL, its data area
    // padded to the cipher's block when the headers are encrypted.
    void terminatedComment() {
        Item it;
        it.attributes = 0;
        // The NUL counts in size and CRC: "hi" gives 3 unpacked bytes, and with encrypted headers
        // a 16-byte area.
        it.data = a.comment + '\0';
        std::string area = it.data;
        if (encrypt) {
            area.resize((area.size() + 15) / 16 * 16, '\0');
        }
        fileLike(3, it, "CMT", 0, 0, {}, area);
    }

    void write() {
        out.insert(out.end(), a.sfxStub.begin(), a.sfxStub.end());
        putBytes(out, std::string("Rar!\x1A\x07\x01\x00", 8));
        // The encryption header (type 4) holds vints 0 and 1, kKdfLog2, kSalt, the 8-byte check
        // and the first 4 bytes of its SHA-256. encrypt is set only after it, so this header stays
        // plain.
        if (a.headerPassword) {
            myrar::KeyBudget budget;
            myrar::deriveRar5Keys(*a.headerPassword, kSalt, kKdfLog2, budget, keys);
            Bytes body;
            putVint(body, 0);
            putVint(body, 1);
            body.push_back(kKdfLog2);
            body.insert(body.end(), kSalt, kSalt + 16);
            body.insert(body.end(), keys.check.begin(), keys.check.end());
            std::uint8_t digest[32];
            myrar::crypto::sha256(keys.check.data(), 8, digest);
            body.insert(body.end(), digest, digest + 4);
            make(4, 0, body, {}, "", false);
            encrypt = true;
        }
        Bytes main;
        std::uint64_t archiveFlags = 0;
        if (a.volume) {
            archiveFlags |= 0x01;
        }
        // The volume number is written only for volumes after the first.
        if (a.volume && a.volumeNumber > 0) {
            archiveFlags |= 0x02;
        }
        if (a.solid) {
            archiveFlags |= 0x04;
        }
        putVint(main, archiveFlags);
        if (archiveFlags & 0x02) {
            putVint(main, a.volumeNumber);
        }
        make(1, 0, main, {}, "", false);
        // An empty comment gets no header at all.
        if (!a.comment.empty() && a.rar5CommentTerminated) {
            terminatedComment();
        } else if (!a.comment.empty()) {
            service("CMT", {}, a.comment);
        }
        bool first = true;
        for (const Item& it : a.items) {
            std::uint64_t flags = 0;
            if (it.splitBefore) {
                flags |= 0x08;
            }
            if (it.splitAfter) {
                flags |= 0x10;
            }
            // The method goes in from bit 7 up: 3 << 7 is 0x180 when a size is declared, 0
            // otherwise. Solid entries after the first add 0x40, and directories always get 0.
            std::uint64_t method = it.declaredSize || it.declaredPacked ? 3 : 0;
            std::uint64_t comp = method << 7;
            if (a.solid && !first) {
                comp |= 0x40;
            }
            if (it.directory) {
                comp = 0;
            }
            fileLike(2, it, it.name, flags, comp, {}, it.data);
            first = false;
            // A comment with a password is encrypted; either kind follows its file directly.
            if (it.fileComment && it.fileCommentPassword) {
                encryptedComment(*it.fileComment, *it.fileCommentPassword);
            } else if (it.fileComment) {
                service("CMT", {}, *it.fileComment);
            }
            // Extra record type 7 holds the stream name prefixed with ':'.
            if (!it.streamName.empty()) {
                Bytes extra;
                Bytes nameBytes;
                putBytes(nameBytes, ":" + it.streamName);
                record(extra, 7, nameBytes);
                service("STM", extra, "");
            }
        }
        if (!a.endBlock) {
            return;
        }
        Bytes end;
        // vint 1 when more volumes follow, 0 otherwise.
        putVint(end, a.moreVolumes ? 1 : 0);
        make(5, 0, end, {}, "", false);
    }
};

} // namespace

std::vector<std::uint8_t> write(const Archive& archive) {
    if (archive.format == Format::Rar4) {
        // saltsMade is left out of the braces, so it keeps its default of 0.
        Rar4 w{archive, {}, false, {}};
        w.write();
        return w.out;
    }
    Rar5 w{archive, {}, false, {}};
    w.write();
    return w.out;
}

bool saveFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        return false;
    }
    // Returns false on a short write or a failed close; once the file is open, it is always
    // closed.
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

} // namespace rar_writer
