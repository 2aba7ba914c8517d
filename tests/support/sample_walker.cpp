/*
 * Parses RAR 4.x and RAR 5.0 headers from a byte buffer without decompressing anything and gathers
 * each entry's data offset, sizes, CRC, flags, unpack version and dictionary size. walk finds the
 * first archive signature and passes the position to walk5 or walk4. Those loop over headers with
 * a Cursor that checks bounds on every read and never reads past the buffer; a failed read sets a
 * sticky bad flag. A bad size stores a reason in Archive::error and ends the walk with the entries
 * gathered so far. Header CRCs are read past but not checked. deliberatelyBroken classifies sample
 * files by name only.
 */
#include "tests/support/sample_walker.h"

#include <cstring>

namespace sample_walker {

namespace {

const std::uint8_t kSig4[] = {'R', 'a', 'r', '!', 0x1A, 0x07, 0x00};
const std::uint8_t kSig5[] = {'R', 'a', 'r', '!', 0x1A, 0x07, 0x01, 0x00};

// Reader over p[0..size) that returns zero and sets bad on any short read; once bad, has() stays
// false, so every later read also fails.
struct Cursor {
    const std::uint8_t* p;
    std::size_t size;
    std::size_t pos = 0;
    bool bad = false;

    // The pos <= size test covers a pos that callers set directly past the end.
    bool has(std::size_t n) const { return !bad && pos <= size && size - pos >= n; }
    std::uint64_t le(unsigned n) {
        if (!has(n)) {
            bad = true;
            return 0;
        }
        std::uint64_t v = 0;
        for (unsigned i = 0; i < n; ++i) {
            v |= std::uint64_t(p[pos + i]) << (8 * i);
        }
        pos += n;
        return v;
    }
    // Reads seven bits per byte, low bits first, going on while the high bit is set. For example,
    // 0x85 0x01 gives 5 | (1 << 7) = 133. A value that still runs on after ten bytes sets bad.
    std::uint64_t vint() {
        std::uint64_t v = 0;
        for (unsigned shift = 0; shift < 64; shift += 7) {
            if (!has(1)) {
                bad = true;
                return 0;
            }
            std::uint8_t b = p[pos++];
            v |= std::uint64_t(b & 0x7F) << shift;
            if (!(b & 0x80)) {
                return v;
            }
        }
        bad = true;
        return 0;
    }
    std::string bytes(std::size_t n) {
        if (!has(n)) {
            bad = true;
            return {};
        }
        std::string s(reinterpret_cast<const char*>(p + pos), n);
        pos += n;
        return s;
    }
};

std::size_t findSignature(const std::vector<std::uint8_t>& f, const std::uint8_t* sig,
                          std::size_t n) {
    // Linear scan that returns the offset of the first match, or npos when the file is shorter
    // than the signature or holds none.
    for (std::size_t i = 0; i + n <= f.size(); ++i) {
        if (std::memcmp(f.data() + i, sig, n) == 0) {
            return i;
        }
    }
    return std::string::npos;
}

void walk5(const std::vector<std::uint8_t>& f, std::size_t start, Archive& a) {
    constexpr std::uint64_t kHeadMain = 1, kHeadFile = 2, kHeadService = 3, kHeadCrypt = 4,
                            kHeadEnd = 5;
    constexpr std::uint64_t kFlagExtra = 0x1, kFlagData = 0x2, kFlagSplitBefore = 0x8,
                            kFlagSplitAfter = 0x10;
    constexpr std::uint64_t kFileDir = 0x1, kFileTime = 0x2, kFileCrc = 0x4;
    constexpr std::uint64_t kExtraCrypt = 0x1;
    Cursor c{f.data(), f.size(), start};
    // Each pass reads one header; dataSize is 0 for headers without data, so the cursor moves
    // straight to the next header.
    while (c.has(7)) {
        c.le(4); // header CRC
        std::uint64_t headSize = c.vint();
        std::size_t bodyStart = c.pos;
        // headSize counts from after the size field. A zero size would never move the cursor
        // forward, and a size past the end would let the reads leave the buffer.
        if (c.bad || headSize > c.size - c.pos || headSize == 0) {
            a.error = "bad header size";
            return;
        }
        std::size_t headEnd = bodyStart + headSize;
        std::uint64_t type = c.vint();
        std::uint64_t flags = c.vint();
        std::uint64_t extraSize = (flags & kFlagExtra) ? c.vint() : 0;
        std::uint64_t dataSize = (flags & kFlagData) ? c.vint() : 0;
        // The extra area lies inside the header, so it may not be larger than the header itself.
        if (c.bad || dataSize > c.size - headEnd || extraSize > headSize) {
            a.error = "bad sizes";
            return;
        }
        if (type == kHeadCrypt) {
            // Headers after an encryption header cannot be parsed without the key, so the walk
            // stops at this point.
            a.encryptedHeaders = true;
            return;
        }
        if (type == kHeadMain) {
            std::uint64_t archFlags = c.vint();
            a.solid = (archFlags & 0x4) != 0;
        }
        if (type == kHeadFile || type == kHeadService) {
            Entry e;
            e.service = type == kHeadService;
            std::uint64_t fileFlags = c.vint();
            e.unpackedSize = c.vint();
            c.vint(); // attributes
            if (fileFlags & kFileTime) {
                c.le(4);
            }
            if (fileFlags & kFileCrc) {
                e.crc = static_cast<std::uint32_t>(c.le(4));
                e.hasCrc = true;
            }
            std::uint64_t comp = c.vint();
            c.vint(); // host OS
            std::uint64_t nameLen = c.vint();
            e.name = c.bytes(nameLen);
            if (c.bad) {
                a.error = "bad file header";
                return;
            }
            unsigned algo = comp & 0x3F;
            e.version = algo == 0 ? 50 : algo == 1 ? 70 : 0;
            e.solid = (comp & 0x40) != 0;
            e.stored = ((comp >> 7) & 7) == 0;
            // Bits 10..14 shift a 128 KiB base; for algo 1, bits 15..19 add that many 32nds of the
            // base. For example, a shift of 3 gives 1 MiB, and a fraction of 4 adds 4 × 32 KiB,
            // giving 1.125 MiB.
            std::uint64_t base = std::uint64_t(128 * 1024) << ((comp >> 10) & 0x1F);
            e.dictionary = base + (algo == 1 ? (base / 32) * ((comp >> 15) & 0x1F) : 0);
            e.directory = (fileFlags & kFileDir) != 0;
            e.splitBefore = (flags & kFlagSplitBefore) != 0;
            e.splitAfter = (flags & kFlagSplitAfter) != 0;
            // Walk the extra records for the encryption record.
            Cursor x{f.data(), headEnd, headEnd - static_cast<std::size_t>(extraSize)};
            while (x.has(1)) {
                std::uint64_t size = x.vint();
                std::size_t recStart = x.pos;
                // A malformed record stops the scan without an error; the entry is kept with what
                // was found.
                if (x.bad || size > x.size - x.pos) {
                    break;
                }
                std::uint64_t recType = x.vint();
                if (recType == kExtraCrypt) {
                    e.encrypted = true;
                }
                // Jumps by the record's size, not by what was parsed, so fields after the type are
                // skipped.
                x.pos = recStart + static_cast<std::size_t>(size);
            }
            e.dataOffset = headEnd;
            e.packedSize = dataSize;
            a.entries.push_back(e);
        }
        // Moves on by the header size plus any data area, whatever the type, so unknown header
        // types are skipped.
        c.pos = headEnd + static_cast<std::size_t>(dataSize);
        if (type == kHeadEnd) {
            return;
        }
    }
}

void walk4(const std::vector<std::uint8_t>& f, std::size_t start, Archive& a) {
    constexpr std::uint8_t kMain = 0x73, kFile = 0x74, kNewSub = 0x7A, kEnd = 0x7B;
    constexpr std::uint16_t kLongBlock = 0x8000;
    constexpr std::uint16_t kMainComment = 0x0002, kMainSolid = 0x0008, kMainCrypt = 0x0080;
    constexpr std::uint16_t kFileSplitBefore = 0x01, kFileSplitAfter = 0x02, kFileCrypt = 0x04,
                            kFileComment = 0x08, kFileSolid = 0x10, kFileLarge = 0x100;
    constexpr std::uint8_t kCommentBlock = 0x75;
    Cursor c{f.data(), f.size(), start + sizeof kSig4};
    while (c.has(7)) {
        std::size_t blockStart = c.pos;
        c.le(2);
        std::uint8_t type = static_cast<std::uint8_t>(c.le(1));
        std::uint16_t flags = static_cast<std::uint16_t>(c.le(2));
        std::uint16_t headSize = static_cast<std::uint16_t>(c.le(2));
        // Seven bytes is the fixed part that was just read; a smaller size would not move the
        // cursor forward.
        if (headSize < 7 || headSize > c.size - blockStart) {
            a.error = "bad header size";
            return;
        }
        std::size_t headEnd = blockStart + headSize;
        std::uint64_t addSize = 0;
        // File and stream headers always carry the 4-byte packed size; other blocks carry it only
        // when the long-block flag is set.
        if ((flags & kLongBlock) || type == kFile || type == kNewSub) {
            addSize = c.le(4);
        }
        if (type == kMain) {
            a.solid = (flags & kMainSolid) != 0;
            if (flags & kMainCrypt) {
                a.encryptedHeaders = true;
                return;
            }
            // Moves to the end of the fixed main header regardless of what the reads before this
            // took.
            c.pos = blockStart + 13; // reserved fields
            if ((flags & kMainComment) && c.has(13)) {
                // The old comment block sits inside the main header.
                std::size_t cmtStart = c.pos;
                c.le(2);
                std::uint8_t ctype = static_cast<std::uint8_t>(c.le(1));
                c.le(2);
                std::uint16_t csize = static_cast<std::uint16_t>(c.le(2));
                OldComment oc;
                oc.unpackedSize = c.le(2);
                oc.version = static_cast<int>(c.le(1));
                oc.stored = c.le(1) == 0x30;
                oc.crc16 = static_cast<std::uint16_t>(c.le(2));
                // The comment is kept only when its block type matches and its data lies wholly
                // within the main header; otherwise its fields are read and dropped.
                if (ctype == kCommentBlock && csize >= 13 && cmtStart + csize <= headEnd) {
                    oc.dataOffset = cmtStart + 13;
                    oc.packedSize = csize - 13;
                    a.comments.push_back(oc);
                }
            }
        } else if (type == kFile || type == kNewSub) {
            Entry e;
            e.service = type == kNewSub;
            e.packedSize = addSize;
            e.unpackedSize = c.le(4);
            c.le(1); // host OS
            e.crc = static_cast<std::uint32_t>(c.le(4));
            e.hasCrc = true;
            c.le(4); // time
            e.version = static_cast<int>(c.le(1));
            e.stored = c.le(1) == 0x30;
            std::uint16_t nameSize = static_cast<std::uint16_t>(c.le(2));
            c.le(4); // attributes
            if (flags & kFileLarge) {
                // The large flag appends the high 32 bits of both sizes after the attributes; for
                // example, a high word of 1 and a low word of 0 give 4 GiB.
                e.packedSize |= c.le(4) << 32;
                e.unpackedSize |= c.le(4) << 32;
            }
            e.name = c.bytes(nameSize);
            if (c.bad) {
                a.error = "bad file header";
                return;
            }
            std::size_t nul = e.name.find('\0');
            if (nul != std::string::npos) {
                e.name.resize(nul); // the Unicode form follows; the tests need the plain one
            }
            e.splitBefore = flags & kFileSplitBefore;
            e.splitAfter = flags & kFileSplitAfter;
            e.encrypted = flags & kFileCrypt;
            e.solid = flags & kFileSolid;
            // Bits 5..7 give the dictionary as 64 KiB shifted by their value, for example 2 → 256
            // KiB. Value 7 marks a directory instead, which is given 64 KiB.
            unsigned dictBits = (flags >> 5) & 7;
            e.directory = dictBits == 7;
            e.dictionary = std::uint64_t(64 * 1024) << (e.directory ? 0 : dictBits);
            (void)kFileComment;
            e.dataOffset = headEnd;
            // Checked here, after the high word may have been added, so an entry whose data runs
            // past the file is never stored.
            if (e.packedSize > c.size - headEnd) {
                a.error = "data past the end";
                return;
            }
            a.entries.push_back(e);
        }
        if (addSize > c.size - headEnd) {
            a.error = "data past the end";
            return;
        }
        c.pos = headEnd + static_cast<std::size_t>(addSize);
        if (type == kEnd) {
            return;
        }
    }
}

} // namespace

Archive walk(const std::vector<std::uint8_t>& file) {
    Archive a;
    std::size_t at5 = findSignature(file, kSig5, sizeof kSig5);
    std::size_t at4 = findSignature(file, kSig4, sizeof kSig4);
    // The signature that comes first decides the format; at equal offsets RAR5 is chosen. walk5
    // starts after its signature, and walk4 skips its own.
    if (at5 != std::string::npos && (at4 == std::string::npos || at5 <= at4)) {
        a.format = 5;
        walk5(file, at5 + sizeof kSig5, a);
    } else if (at4 != std::string::npos) {
        a.format = 4;
        walk4(file, at4, a);
    }
    return a;
}

// Plain substring matches with case kept: "bad_header.rar" and "huge_dict.rar" both count,
// "Bad_x.rar" does not.
bool deliberatelyBroken(const std::string& fileName) {
    static const char* const kMarks[] = {
        "bad_",     "_leak",     "underflow", "overflow", "invalid",      "leftshift",
        "loop_bug", "truncated", "too_small", "desync",   "exceeds",      "different_",
        "noeof",    "huge",      "use_after", "unbound",  "out_of_bounds"};
    for (const char* mark : kMarks) {
        if (fileName.find(mark) != std::string::npos) {
            return true;
        }
    }
    return false;
}

} // namespace sample_walker
