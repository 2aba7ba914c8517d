#pragma once
// Walks the headers of a RAR 5.0 archive: optional archive encryption header, main header,
// file and service headers, end of archive. Only headers are read; data areas are stepped
// over by offset.

#include "myrar/crypto/rar_keys.h"
#include "myrar/format/archive_entry.h"
#include "myrar/format/byte_source.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace myrar {

constexpr std::uint8_t kRar5Signature[8] = {0x52, 0x61, 0x72, 0x21, 0x1A, 0x07, 0x01, 0x00};

// The largest header the format allows.
constexpr std::uint64_t kRar5MaxHeaderSize = 2 << 20;

struct Rar5Reader {
    // Keys for encrypted headers are derived within `budget`.
    Rar5Reader(ByteSource& source, KeyBudget& budget) : source_(source), budget_(budget) {}

    // Reads the headers up to and including the main header, each of at most `headerLimit`
    // bytes (a larger one is damage). password: code page 936 bytes, or none.
    Status open(std::uint64_t signatureOffset, const std::optional<std::string>& password,
                std::uint64_t headerLimit = kRar5MaxHeaderSize);

    Status next(Entry& out);

    const ArchiveInfo& info() const { return info_; }

private:
    struct Header {
        std::uint64_t offset = 0;
        std::vector<std::uint8_t> bytes; // from the type field to the end of the extra area
        std::uint64_t type = 0;
        std::uint64_t flags = 0;
        std::size_t bodyStart = 0;  // first type-specific byte in bytes
        std::size_t extraStart = 0; // first extra-area byte in bytes
        std::uint64_t dataOffset = 0;
        std::uint64_t dataSize = 0;
        std::uint64_t nextOffset = 0;
    };

    Status readHeader(std::uint64_t offset, Header& out,
                      std::uint64_t headerLimit = kRar5MaxHeaderSize);
    Status readRaw(std::uint64_t offset, std::vector<std::uint8_t>& raw, std::uint64_t& end,
                   std::uint64_t headerLimit);
    Status parseEncryption(const Header& h, const std::optional<std::string>& password);
    Status parseMain(const Header& h);
    Status parseFile(const Header& h, Entry& out);

    ByteSource& source_;
    KeyBudget& budget_;
    ArchiveInfo info_;
    std::uint64_t position_ = 0;
    bool decrypting_ = false;
    bool firstEncryptedHeader_ = true;
    bool sawFile_ = false;
    bool finished_ = false;
    Rar5Keys keys_;
};

} // namespace myrar
