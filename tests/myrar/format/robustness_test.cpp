// Truncated and corrupted archives: the readers end every walk with a status, within a
// number of steps bounded by the input's size, and never read out of bounds (ASan).
#include "myrar/crypto/rar_keys.h"
#include "myrar/format/archive_reader.h"
#include "tests/support/archive_fixtures.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace {

// Walks bytes as an archive; returns the number of steps it took.
std::size_t walk(const std::vector<std::uint8_t>& bytes) {
    myrar::MemorySource source(bytes);
    myrar::ArchiveReader reader;
    if (reader.open(source, std::string("qk5913")) != myrar::Status::Ok) {
        return 0;
    }
    myrar::Entry e;
    std::size_t steps = 0;
    while (reader.next(e) == myrar::Status::Ok) {
        ++steps;
        if (steps > bytes.size()) {
            break;
        }
    }
    return steps;
}

void sweep(const std::vector<std::uint8_t>& good) {
    for (std::size_t n = 0; n < good.size(); ++n) {
        std::vector<std::uint8_t> cut(good.begin(), good.begin() + static_cast<long>(n));
        EXPECT_LE(walk(cut), n) << "cut at " << n;
    }
    for (std::size_t i = 0; i < good.size(); ++i) {
        for (std::uint8_t mask : {0x01, 0x80, 0xFF}) {
            std::vector<std::uint8_t> bad = good;
            bad[i] ^= mask;
            EXPECT_LE(walk(bad), bad.size()) << "byte " << i;
        }
    }
}

TEST(Robustness, EveryTruncationAndByteFlipOfRar4) {
    sweep(rar_writer::write(fixtures::mixedRar4()));
}

TEST(Robustness, EveryTruncationAndByteFlipOfRar5) {
    sweep(rar_writer::write(fixtures::wideRar5()));
}

TEST(Robustness, HostileSizesAreRefused) {
    // A RAR5 header claiming a 2 GiB header size, and one whose data size wraps around.
    std::vector<std::uint8_t> huge = {'R', 'a', 'r', '!', 0x1A, 0x07, 0x01, 0x00,
                                      0,   0,   0,   0,   0xFF, 0xFF, 0xFF, 0x07};
    EXPECT_EQ(walk(huge), 0u);
    rar_writer::Archive a = fixtures::mixedRar4();
    a.items[0].declaredPacked = ~std::uint64_t(0) >> 1;
    std::vector<std::uint8_t> wraps = rar_writer::write(a);
    EXPECT_LE(walk(wraps), 2u); // the comment, then the entry whose data runs off the end
}

// `count` units of a RAR5 signature whose header claims nearly 2 MiB, then junk: each a
// candidate of the signature search that, read whole, would cost a 2 MiB read and CRC.
std::vector<std::uint8_t> falseSignatures(std::size_t count) {
    const std::vector<std::uint8_t> unit = {'R', 'a', 'r',  '!',  0x1A, 0x07, 0x01, 0x00, 0,  0,
                                            0,   0,   0xF0, 0xFF, 0x7F, 'j',  'u',  'n',  'k'};
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i < count; ++i) {
        bytes.insert(bytes.end(), unit.begin(), unit.end());
    }
    return bytes;
}

myrar::Status openAll(const std::vector<std::uint8_t>& bytes) {
    myrar::MemorySource source(bytes);
    myrar::ArchiveReader reader;
    return reader.open(source, std::string("qk5913"));
}

TEST(Robustness, TheSignatureSearchCostsLittleWhateverTheStubHolds) {
    // 4 MiB of candidates behind the two bytes of an executable's start.
    std::vector<std::uint8_t> stub = {'M', 'Z'};
    std::vector<std::uint8_t> many = falseSignatures((std::size_t{4} << 20) / 19);
    stub.insert(stub.end(), many.begin(), many.end());
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(openAll(stub), myrar::Status::NotArchive);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));

    // A real archive behind a stub that holds the signature a few times is found; behind one
    // that holds it more often than any stub does, it is not looked for.
    for (const auto& [falseOnes, found] : {std::pair{3, true}, std::pair{100, false}}) {
        rar_writer::Archive a = fixtures::sfxRar5();
        const std::vector<std::uint8_t> fakes = falseSignatures(falseOnes);
        a.sfxStub += std::string(fakes.begin(), fakes.end());
        EXPECT_EQ(openAll(rar_writer::write(a)),
                  found ? myrar::Status::Ok : myrar::Status::NotArchive)
            << falseOnes;
    }
}

// Keys cost an archive no more than its budget: what passes it is refused without the work, a
// key met before costs nothing, and a key of the format's most rounds is refused at once.
TEST(Robustness, KeysAreDerivedWithinTheArchivesBudget) {
    const std::u16string password = u"qk5913";
    std::uint8_t salt[8] = {0x5A, 0x17, 0xB0, 0x9E, 0x44, 0x21, 0x03, 0xC8};
    myrar::KeyBudget budget(2 * (std::uint64_t(1) << 14));
    myrar::Rar4Key key;
    EXPECT_TRUE(myrar::deriveRar4Key(password, salt, budget, key));
    ++salt[0];
    EXPECT_TRUE(myrar::deriveRar4Key(password, salt, budget, key));
    EXPECT_FALSE(budget.refused());
    ++salt[0];
    EXPECT_FALSE(myrar::deriveRar4Key(password, salt, budget, key));
    EXPECT_TRUE(budget.refused());
    --salt[0];
    EXPECT_TRUE(myrar::deriveRar4Key(password, salt, budget, key)) << "met before";

    myrar::KeyBudget archive;
    std::uint8_t salt16[16] = {0x91, 0x02};
    myrar::Rar5Keys keys;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(myrar::deriveRar5Keys("qk5913", salt16, myrar::kRar5MaxKdfLog2, archive, keys));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
}

} // namespace
