#include "myrar/crypto/rar_keys.h"

#include "myrar/crypto/crypto.h"

#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace myrar {

namespace {

constexpr std::uint32_t kRar4HashRounds = 0x40000;
constexpr std::uint32_t kRar4IvStep = kRar4HashRounds / 16;
constexpr std::size_t kRar4SaltSize = 8;
// RAR5 takes its password check value from further PBKDF2 rounds past the key (the rounds
// between give the key of keyed checksums, which nothing here compares).
constexpr std::uint32_t kRar5ExtraRounds = 16;
constexpr std::size_t kRar5SaltSize = 16;
// A RAR 2.9-4.x key in the budget's rounds: its 2^18 SHA-1 steps over a few dozen bytes take
// about as long as 2^13.5 PBKDF2-HMAC-SHA256 rounds, counted up.
constexpr std::uint64_t kRar4Cost = std::uint64_t(1) << 14;

// An archive uses one salt for many headers and entries, and a hostile one may carry thousands
// of encrypted comments, while one derivation costs tens of thousands of hash rounds: the
// keys of the last few password, salt and round count met in this process are kept.
constexpr std::size_t kRememberedDerivations = 16;

template <typename Key> class DerivedKeys {
public:
    bool find(const std::string& inputs, Key& out) {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const auto& [known, key] : keys_) {
            if (known == inputs) {
                out = key;
                return true;
            }
        }
        return false;
    }

    void remember(std::string inputs, const Key& key) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (keys_.size() == kRememberedDerivations) {
            keys_.pop_front();
        }
        keys_.emplace_back(std::move(inputs), key);
    }

private:
    std::mutex mutex_;
    std::deque<std::pair<std::string, Key>> keys_;
};

// The salt has a fixed size per format, so these bytes tell the inputs apart unambiguously.
std::string derivationInputs(unsigned rounds, const std::uint8_t* salt, std::size_t saltSize,
                             const void* password, std::size_t passwordBytes) {
    std::string inputs(1, static_cast<char>(rounds));
    inputs.append(reinterpret_cast<const char*>(salt), saltSize);
    inputs.append(static_cast<const char*>(password), passwordBytes);
    return inputs;
}

bool deriveRar4KeyAnew(std::u16string_view password, const std::uint8_t salt[8], Rar4Key& out);
bool deriveRar5KeysAnew(std::string_view utf8Password, const std::uint8_t salt[16],
                        unsigned kdfLog2, Rar5Keys& out);

} // namespace

bool deriveRar4Key(std::u16string_view password, const std::uint8_t salt[8], KeyBudget& budget,
                   Rar4Key& out) {
    static DerivedKeys<Rar4Key> known;
    std::string inputs = derivationInputs(0, salt, kRar4SaltSize, password.data(),
                                          password.size() * sizeof(char16_t));
    if (known.find(inputs, out)) {
        return true;
    }
    if (!budget.spend(kRar4Cost) || !deriveRar4KeyAnew(password, salt, out)) {
        return false;
    }
    known.remember(std::move(inputs), out);
    return true;
}

bool deriveRar5Keys(std::string_view utf8Password, const std::uint8_t salt[16], unsigned kdfLog2,
                    KeyBudget& budget, Rar5Keys& out) {
    if (kdfLog2 > kRar5MaxKdfLog2) {
        return false;
    }
    static DerivedKeys<Rar5Keys> known;
    std::string inputs =
        derivationInputs(kdfLog2, salt, kRar5SaltSize, utf8Password.data(), utf8Password.size());
    if (known.find(inputs, out)) {
        return true;
    }
    // Two passes: one for the key, one for the check value.
    const std::uint64_t cost = 2 * (std::uint64_t(1) << kdfLog2) + 2 * kRar5ExtraRounds;
    if (!budget.spend(cost) || !deriveRar5KeysAnew(utf8Password, salt, kdfLog2, out)) {
        return false;
    }
    known.remember(std::move(inputs), out);
    return true;
}

namespace {

bool deriveRar4KeyAnew(std::u16string_view password, const std::uint8_t salt[8], Rar4Key& out) {
    std::vector<std::uint8_t> seed;
    for (char16_t c : password) {
        seed.push_back(static_cast<std::uint8_t>(c & 0xFF));
        seed.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    seed.insert(seed.end(), salt, salt + kRar4SaltSize);

    crypto::Sha1 sha;
    if (!sha.ok()) {
        return false;
    }
    std::uint8_t digest[20];
    for (std::uint32_t i = 0; i < kRar4HashRounds; ++i) {
        std::uint8_t counter[3] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i >> 8),
                                   static_cast<std::uint8_t>(i >> 16)};
        if (!sha.update(seed.data(), seed.size()) || !sha.update(counter, 3)) {
            return false;
        }
        if (i % kRar4IvStep == 0) {
            if (!sha.peek(digest)) {
                return false;
            }
            out.iv[i / kRar4IvStep] = digest[19];
        }
    }
    if (!sha.peek(digest)) {
        return false;
    }
    // The key is the first four digest words, each taken low byte first.
    for (int word = 0; word < 4; ++word) {
        for (int b = 0; b < 4; ++b) {
            out.key[word * 4 + b] = digest[word * 4 + 3 - b];
        }
    }
    return true;
}

bool deriveRar5KeysAnew(std::string_view utf8Password, const std::uint8_t salt[16],
                        unsigned kdfLog2, Rar5Keys& out) {
    std::uint32_t rounds = 1u << kdfLog2;
    std::uint8_t value[32];
    if (!crypto::pbkdf2HmacSha256(utf8Password.data(), utf8Password.size(), salt, 16, rounds,
                                  out.key.data())) {
        return false;
    }
    if (!crypto::pbkdf2HmacSha256(utf8Password.data(), utf8Password.size(), salt, 16,
                                  rounds + 2 * kRar5ExtraRounds, value)) {
        return false;
    }
    out.check.fill(0);
    for (int i = 0; i < 32; ++i) {
        out.check[i % 8] ^= value[i];
    }
    return true;
}

} // namespace

bool rar5CheckIsSound(const std::uint8_t stored[12]) {
    std::uint8_t digest[32];
    if (!crypto::sha256(stored, 8, digest)) {
        return false;
    }
    return std::memcmp(digest, stored + 8, 4) == 0;
}

} // namespace myrar
