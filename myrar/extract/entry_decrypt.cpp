/*
 * Decrypts an entry's packed bytes in place before they are unpacked. The entry's unpack version
 * picks the path: version 50 and up gets the RAR5 key (PBKDF2), an optional password check and
 * AES-256-CBC with the entry's stored IV. Older AES entries get the RAR 2.9-4.x key, whose
 * derivation supplies both the AES-128 key and the IV. Both paths draw keys from the caller's
 * KeyBudget, so a key the budget refuses is reported as Unsupported rather than as a cipher
 * failure. decryptEntryData checks the password and the block alignment, converts the password
 * once, then dispatches.
 */
#include "myrar/extract/entry_decrypt.h"

#include "myrar/crypto/crypto.h"
#include "myrar/crypto/rar_keys.h"
#include "myrar/text/text_codec.h"

#include <algorithm>

namespace myrar {
namespace {

constexpr std::size_t kAesBlock = 16;
constexpr std::size_t kRar4KeySize = 16;
constexpr std::size_t kRar5KeySize = 32;
constexpr unsigned kFirstAesVersion = 29; // RAR 2.9 brought AES
constexpr unsigned kFirstRar5Version = 50;

// Why no key came: the budget, or the platform.
Status keyFailure(const KeyBudget& budget) {
    // The budget remembers a refusal, so a deriver that returned false after spend() said no maps
    // to Unsupported. Any other false is taken as the platform's crypto failing.
    return budget.refused() ? Status::Unsupported : Status::CryptoFailed;
}

Status decryptRar5(const DataEncryption& enc, const std::u16string& password, KeyBudget& budget,
                   std::vector<std::uint8_t>& data) {
    // Checked before deriving, so a round count above 2^24 costs nothing from the budget and never
    // reaches the deriver.
    if (enc.kdfLog2 > kRar5MaxKdfLog2) {
        return Status::Unsupported;
    }
    Rar5Keys keys;
    // The RAR5 key is taken over UTF-8, so the UTF-16 form built from the code page 936 password
    // is encoded once more here.
    if (!deriveRar5Keys(wideToUtf8(password), enc.salt.data(), enc.kdfLog2, budget, keys)) {
        return keyFailure(budget);
    }
    // Only the 8 check bytes are compared; the 4 SHA-256 bytes stored after them are not read
    // here. A mismatch means the password is wrong, which the caller sees as Damaged.
    if (enc.hasPasswordCheck &&
        !std::equal(keys.check.begin(), keys.check.end(), enc.passwordCheck.begin())) {
        return Status::Damaged;
    }
    // The cipher writes over its own input (the same pointer is passed for both), and empty data
    // skips the call entirely.
    if (!data.empty() && !crypto::aesCbcDecrypt(keys.key.data(), kRar5KeySize, enc.iv.data(),
                                                data.data(), data.size(), data.data())) {
        return Status::CryptoFailed;
    }
    return Status::Ok;
}

Status decryptRar4(const DataEncryption& enc, const std::u16string& password, KeyBudget& budget,
                   std::vector<std::uint8_t>& data) {
    Rar4Key key;
    if (!deriveRar4Key(password, enc.salt.data(), budget, key)) {
        return keyFailure(budget);
    }
    // Unlike RAR5, the IV here comes from the key derivation, not from the entry.
    if (!data.empty() && !crypto::aesCbcDecrypt(key.key.data(), kRar4KeySize, key.iv.data(),
                                                data.data(), data.size(), data.data())) {
        return Status::CryptoFailed;
    }
    return Status::Ok;
}

} // namespace

Status decryptEntryData(const Entry& entry, const std::optional<std::string>& password,
                        KeyBudget& budget, std::vector<std::uint8_t>& data) {
    // Example: 33 packed bytes give 33 % 16 = 1, so the result is Damaged before any key is
    // derived and no budget is spent.
    if (!password || data.size() % kAesBlock != 0) {
        return Status::Damaged;
    }
    const DataEncryption& enc = entry.encryption;
    std::u16string wide = cp936ToWide(*password);
    // Version 50 or 70 goes this way whether or not hasSalt is set.
    if (entry.unpackVersion >= kFirstRar5Version) {
        return decryptRar5(enc, wide, budget, data);
    }
    // A RAR4 entry with no salt, or one below version 29, would need one of the older ciphers.
    if (!enc.hasSalt || entry.unpackVersion < kFirstAesVersion) {
        return Status::Unsupported; // the ciphers before 2.9
    }
    return decryptRar4(enc, wide, budget, data);
}

} // namespace myrar
