#pragma once
// Takes what the header readers describe out of its archive: an entry's data, or a comment of
// any kind, decrypted and unpacked. Where the formats, the decompressors and the ciphers meet.

#include "myrar/crypto/rar_keys.h"
#include "myrar/format/archive_entry.h"
#include "myrar/format/byte_source.h"
#include "myrar/status/status.h"
#include "myrar/unpack/unpack.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace myrar {

// The most packed bytes read into memory for one entry.
constexpr std::uint64_t kMaxPackedEntry = std::uint64_t(256) << 20;

// Streams one entry's unpacked data to `sink` (stored entries are copied). The caller checks
// the CRC; `state` carries a solid stream through an archive's entries in order.
Status unpackEntry(ByteSource& source, const Entry& entry, unpack::SolidState& state,
                   const unpack::OutputSink& sink);

// True when the comment came from an old RAR 1.5/2.0 comment block, whose header keeps only
// the low 16 bits of the comment's CRC32.
bool isOldStyleComment(const Entry& comment);

// A comment entry (ArchiveComment or FileComment) as its bytes, checked against its size and
// CRC. An encrypted one is decrypted first with `password` (code page 936) and a key derived
// within `budget` (the archive's), as decryptEntryData does. A RAR 5.0 CRC keyed with the password
// is not compared (only the size is). Unsupported for a method or cipher this archiver lacks; any
// other failure means the comment cannot be shown.
Status unpackEntryComment(ByteSource& source, const Entry& comment,
                          const std::optional<std::string>& password, KeyBudget& budget,
                          std::vector<std::uint8_t>& text);

// The comment's text for the listing and `cw`: a stored, unencrypted comment as it stands,
// any other through unpackEntryComment.
Status readComment(const Entry& comment, ByteSource& source,
                   const std::optional<std::string>& password, KeyBudget& budget,
                   std::string& text);

} // namespace myrar
