#pragma once
// Keys for encrypted headers, derived from the password as each format prescribes.

#include <array>
#include <cstdint>
#include <string_view>

namespace myrar {

// What one archive may spend on deriving keys. A hostile archive may ask in every header and
// comment for a key of 2^24 rounds under a salt of its own; past this budget its further keys
// are refused and what needs them is unsupported. Counted in PBKDF2-HMAC-SHA256 rounds: a RAR
// 5.0 key of the usual 2^15 rounds costs 2^16 (its check value takes a second pass), a RAR
// 2.9-4.x key some 2^14. 2^21 rounds take about three seconds on a current processor. A key
// derived before for the same password and salt costs nothing.
class KeyBudget {
public:
    static constexpr std::uint64_t kPerArchive = std::uint64_t(1) << 21;

    explicit KeyBudget(std::uint64_t rounds = kPerArchive) : left_(rounds) {}

    // Takes `rounds` when that many are left; false, taking none, when not.
    bool spend(std::uint64_t rounds) {
        if (rounds > left_) {
            refused_ = true;
            return false;
        }
        left_ -= rounds;
        return true;
    }
    // True once a key was refused for the budget.
    bool refused() const { return refused_; }

private:
    std::uint64_t left_;
    bool refused_ = false;
};

// RAR 2.9-4.x: AES-128 key and IV from SHA-1 over the UTF-16LE password and an 8-byte salt.
struct Rar4Key {
    std::array<std::uint8_t, 16> key{};
    std::array<std::uint8_t, 16> iv{};
};
// False when the key could not be derived or `budget` has not enough left.
bool deriveRar4Key(std::u16string_view password, const std::uint8_t salt[8], KeyBudget& budget,
                   Rar4Key& out);

// RAR5: AES-256 key and the 8-byte password check value,
// from PBKDF2-HMAC-SHA256 over the UTF-8 password with 2^kdfLog2 rounds.
struct Rar5Keys {
    std::array<std::uint8_t, 32> key{};
    std::array<std::uint8_t, 8> check{};
};
constexpr unsigned kRar5MaxKdfLog2 = 24;
bool deriveRar5Keys(std::string_view utf8Password, const std::uint8_t salt[16], unsigned kdfLog2,
                    KeyBudget& budget, Rar5Keys& out);

// The stored 12 bytes: 8 check bytes and the first 4 bytes of their SHA-256. False when the
// stored value is itself inconsistent (then it says nothing about the password).
bool rar5CheckIsSound(const std::uint8_t stored[12]);

} // namespace myrar
