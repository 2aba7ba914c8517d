#pragma once
// Decrypts an entry's packed data, file data or comment alike, with the archive password
// before it goes to the decompressors: AES-128 with the RAR 2.9-4.x key for RAR4 entries,
// AES-256 with the PBKDF2 key for RAR5 entries.

#include "myrar/crypto/rar_keys.h"
#include "myrar/format/archive_entry.h"
#include "myrar/status/status.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace myrar {

// `password` is code page 936 text; its key is derived within `budget`. The data is decrypted
// in place and stays padded to whole blocks: the entry's unpacked size (stored data) or the
// decompressor tells where it ends. Damaged when there is no password, the RAR5 check value
// refuses it, or the data is not whole cipher blocks (a RAR4 password cannot be told wrong
// before the data's CRC); Unsupported for the 1.5/2.0 ciphers, parameters out of range and a
// key past the budget; CryptoFailed when the platform's cipher fails.
Status decryptEntryData(const Entry& entry, const std::optional<std::string>& password,
                        KeyBudget& budget, std::vector<std::uint8_t>& data);

} // namespace myrar
