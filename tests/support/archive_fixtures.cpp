/*
 * Builds rar_writer archive descriptions for tests. Small helpers make file and folder items, and
 * each fixture function sets one combination of format flags, comments and items. goldenCases
 * pairs several fixtures with file names. Two RAR 2.0 packed streams are made by hand: a fixed
 * one, and packedRun's run of a single byte, which is written bit by bit with BitWriter. TempDir
 * makes a uniquely named folder under the system temp directory, saves archives into it, and
 * removes the folder with everything inside when destroyed.
 */
#include "tests/support/archive_fixtures.h"

#include "tests/support/bit_writer.h"

#include <cstdlib>
#include <filesystem>
#include <random>

namespace fixtures {

using rar_writer::Archive;
using rar_writer::Format;
using rar_writer::Item;

namespace {

Item file(const std::string& name, const std::string& data) {
    Item it;
    it.name = name;
    it.data = data;
    return it;
}

Item folder(const std::string& name) {
    Item it;
    it.name = name;
    it.directory = true;
    // 0x10 is the DOS directory attribute, set together with the `directory` flag.
    it.attributes = 0x10;
    return it;
}

// A RAR 2.0 packed stream of literals, matches and repeats that unpacks to kPacked20Text.
const char kPacked20[] = "\x08\x80\x80\x00\x00\x00\x00\x00\x00\x0B\xAD\x57\xFF\x0F\x40\x40"
                         "\x00\x56\x41\x74\x6B\x8F\x05\x7B\x8B\x00\x00\x00\x00\x00\x00\x00";
// The text that oldLayout pairs with kPacked20 as the expected unpacked comment.
const char kPacked20Text[] = "abcbcbcbcbccb";

// A RAR 2.0 packed stream that unpacks to `size` copies of `byte`: the byte, a match of the
// longest length at distance 1, then the last match repeated, two bits for 258 bytes each.
std::string packedRun(char byte, std::size_t size) {
    constexpr std::size_t kLongestMatch = 258; // length slot 27 with all five extra bits set
    // The three tables are sent as one list of 298 + 48 + 28 = 374 code lengths.
    constexpr int kMainCodes = 298;
    constexpr int kDistanceCodes = 48;
    constexpr int kRepeatLengthCodes = 28;
    BitWriter w;
    w.put(0, 2); // no audio, fresh tables
    // Level code: the lengths 0, 1 and 2, and runs of zeros (18), two bits each.
    for (int s = 0; s < 19; ++s) {
        w.put(s <= 2 || s == 18 ? 2 : 0, 4);
    }
    // The level codes are indexed by the length they stand for; "11" is symbol 18, the zero run
    // written below.
    const char* const levelCode[] = {"00", "01", "10"};
    std::vector<int> lengths(kMainCodes + kDistanceCodes + kRepeatLengthCodes, 0);
    lengths[static_cast<unsigned char>(byte)] = 1; // "0"
    lengths[256] = 2;                              // repeat the last match: "10"
    lengths[297] = 2;                              // a match of length slot 27: "11"
    lengths[kMainCodes] = lengths[kMainCodes + 1] = 1;
    lengths[kMainCodes + kDistanceCodes] = lengths[kMainCodes + kDistanceCodes + 1] = 1;
    // For byte '\n' (10), the ten leading zeros go out as "00" one at a time, then "01" for the
    // byte. The zeros from 11 to 255 go out as runs of 138 and 107, then "10" for 256. A run of 40
    // covers 257 to 296, then "10" for 297 and "01" twice for the distance codes. A run of 46
    // follows, "01" twice for the repeat-length codes, and a final run of 26.
    for (std::size_t i = 0; i < lengths.size();) {
        std::size_t zeros = 0;
        while (i + zeros < lengths.size() && lengths[i + zeros] == 0 && zeros < 138) {
            ++zeros;
        }
        // Symbol 18 counts at least 11 zeros, and its 7 bits add 0 to 127, so runs are capped at
        // 138. Shorter gaps go out one "00" at a time.
        if (zeros >= 11) {
            w.code("11");
            w.put(static_cast<std::uint32_t>(zeros - 11), 7);
            i += zeros;
        } else {
            w.code(levelCode[lengths[i++]]);
        }
    }
    w.code("0");  // the byte
    w.code("11"); // the match: length slot 27,
    w.put(31, 5); // its extra bits,
    w.code("0");  // distance slot 0: distance 1
    // Repeats are added until the byte, the first match and the repeats reach `size`. For a size
    // of 600, `made` goes 259, 517, 775, which gives two "10" codes.
    for (std::size_t made = 1 + kLongestMatch; made < size; made += kLongestMatch) {
        w.code("10");
    }
    w.padBytes(6);
    return std::string(w.bytes().begin(), w.bytes().end());
}

} // namespace

Archive mixedRar4() {
    Archive a;
    a.format = Format::Rar4;
    // The comment is a single line of 79 dashes, the same length as the separator lines in
    // wideRar5's comment.
    a.comment = std::string(79, '-');
    a.items.push_back(file("setup.exe", "hello"));
    a.items.push_back(folder(u8"文档"));
    a.items.push_back(file(u8"文档/说明 书.txt", "abc"));
    a.items.push_back(file(u8"子目录/内部.dat", "abcdefgh"));
    Item secret = file("secret.bin", "xyz");
    secret.encrypted = true;
    a.items.push_back(secret);
    Item unix = file("run.sh", "#!/bin/sh\n");
    unix.host = rar_writer::Host::Unix;
    // An octal Unix mode: a regular file with permissions rwxr-xr-x.
    unix.attributes = 0100755;
    a.items.push_back(unix);
    Item plain = file(u8"旧名.txt", "");
    plain.rar4PlainName = true;
    // 0x21 is the DOS read-only attribute together with the archive attribute.
    plain.attributes = 0x21;
    a.items.push_back(plain);
    return a;
}

Archive wideRar5() {
    Archive a;
    a.format = Format::Rar5;
    // A comment that looks like a whole listing of other names.
    a.comment = u8"\r\n路径名称/注释\r\n" + std::string(79, '-') + "\r\n fake.exe\r\n" +
                std::string(79, '-') + "\r\n";
    Item big = file(u8"大文件.iso", "0123456789");
    // The declared size is above 4 GiB, while the stored data is only ten bytes.
    big.declaredSize = 5000000000ULL;
    a.items.push_back(big);
    a.items.push_back(file(u8"emoji 😀 ä ǅ.txt", "12345678901234567890"));
    Item commented = file("notes.txt", "n");
    commented.fileComment = u8"第一行\r\n第二行";
    // This one item carries both a file comment and a stream name.
    commented.streamName = "Zone.Identifier";
    a.items.push_back(commented);
    a.items.push_back(folder(u8"空目录"));
    return a;
}

Archive laterVolume() {
    Archive a;
    a.format = Format::Rar4;
    a.solid = true;
    // The volume is solid and not the first; its first item continues from an earlier volume and
    // its last item goes on into a later one.
    a.volume = true;
    a.volumeNumber = 1;
    a.moreVolumes = true;
    Item from = file("part/begin.bin", std::string(100, 'a'));
    from.splitBefore = true;
    // Declared sizes are larger than the data held here, as expected for split items.
    from.declaredSize = 300;
    a.items.push_back(from);
    Item both = file("part/middle.bin", std::string(50, 'b'));
    both.splitBefore = false;
    a.items.push_back(both);
    Item onto = file("part/end.bin", std::string(60, 'c'));
    onto.splitAfter = true;
    onto.declaredSize = 1000;
    a.items.push_back(onto);
    return a;
}

Archive sfxRar5() {
    Archive a;
    a.format = Format::Rar5;
    // The stub starts with "MZ" and has the bytes "Rar!\x1A\x07" partway in, ahead of the archive
    // that follows it.
    a.sfxStub = "MZ" + std::string(3000, '\x90') + "Rar!\x1A\x07" + std::string(100, 'x');
    a.items.push_back(file("readme.txt", "read me"));
    return a;
}

Archive encryptedHeaders(Format format, const std::string& password) {
    Archive a;
    a.format = format;
    // Setting a header password here also sets it on the comment and the single encrypted item.
    a.headerPassword = password;
    a.comment = "secret comment";
    Item it = file(u8"加密/名字.txt", "data");
    it.encrypted = true;
    a.items.push_back(it);
    return a;
}

Archive oldLayout(unsigned version) {
    Archive a;
    a.format = Format::Rar4;
    a.oldVersion = version;
    a.comment = "旧格式的压缩包注释\r\n第二行"; // code page 936 bytes
    Item readme = file("readme.txt", "read me");
    readme.fileComment = "说明\r\n第二行";
    Item secret = file(u8"游戏/setup.exe", "xyz");
    secret.encrypted = true;
    if (version >= 20) {
        // Version 20 and later give the encrypted item a packed comment with its expected text;
        // earlier versions give it a plain one.
        secret.packedFileComment =
            rar_writer::PackedComment{std::string(kPacked20, sizeof kPacked20 - 1), kPacked20Text};
    } else {
        secret.fileComment = "加密文件的注释";
    }
    Item plain = file("plain.dat", "p");
    a.items = {readme, secret, plain};
    for (Item& it : a.items) {
        it.rar4PlainName = true; // these versions stored no Unicode names
    }
    return a;
}

Archive terminatedComment5(bool encryptedHeaders) {
    Archive a;
    a.format = Format::Rar5;
    a.rar5CommentTerminated = true;
    a.comment = u8"注释第一行\r\nsecond line";
    // The same fixture is built with or without encrypted headers, depending on the argument.
    if (encryptedHeaders) {
        a.headerPassword = "qk5913";
    }
    a.items.push_back(file("game.exe", "mz"));
    return a;
}

Archive unixNames() {
    struct Stored {
        std::string bytes;
        rar_writer::Host host;
    };
    const Stored names[] = {
        {u8"游戏.exe", rar_writer::Host::Unix},      // UTF-8: shown in code page 936
        {u8"emoji 😀 ǅ.txt", rar_writer::Host::Unix}, // UTF-8 that code page 936 lacks: "?"
        {"说明.txt", rar_writer::Host::Unix},        // code page 936 bytes: not UTF-8, kept
        {u8"窗口.exe", rar_writer::Host::Windows},   // UTF-8 from Windows: the bytes as stored
        {"plain.sh", rar_writer::Host::Unix},
    };
    Archive a;
    a.format = Format::Rar4;
    for (const Stored& n : names) {
        Item it = file("x", "data");
        it.storedName = n.bytes;
        it.host = n.host;
        // 0100644 is a Unix regular-file mode; 0x20 is the DOS archive attribute.
        it.attributes = n.host == rar_writer::Host::Unix ? 0100644 : 0x20;
        a.items.push_back(it);
    }
    return a;
}

Archive lateDates5() {
    Archive a;
    a.format = Format::Rar5;
    Item justAfter = file("2038.txt", "a");
    justAfter.dosTime = 0x743319E0; // 19-01-38 03:15:00, past 2^31 seconds
    Item late = file("2100.txt", "b");
    late.dosTime = 0xF19FBF7D; // 31-12-00 23:59:58 in 2100
    a.items = {justAfter, late};
    return a;
}

Archive expandingComments(int entries) {
    constexpr std::size_t kLongestOldComment = 0xFFFF;
    const std::string text(kLongestOldComment, '\n');
    // Every entry gets the same packed comment, which unpacks to 65535 newline bytes.
    const rar_writer::PackedComment comment{packedRun('\n', text.size()), text, 20};
    Archive a;
    a.format = Format::Rar4;
    a.oldVersion = 20;
    // Each entry uses a plain name, as oldLayout does for this format version.
    for (int i = 0; i < entries; ++i) {
        Item it = file("file" + std::to_string(i) + ".txt", "x");
        it.rar4PlainName = true;
        it.packedFileComment = comment;
        a.items.push_back(it);
    }
    return a;
}

// Each case pairs a file name with a fixture; "empty.rar" is a default Archive with no items.
std::vector<GoldenCase> goldenCases() {
    return {
        {"mixed.rar", mixedRar4()},
        {"wide.rar", wideRar5()},
        {"later-volume.rar", laterVolume()},
        {"sfx.exe", sfxRar5()},
        {"enc4.rar", encryptedHeaders(Format::Rar4, kToolPassword)},
        {"enc5.rar", encryptedHeaders(Format::Rar5, kToolPassword)},
        {"empty.rar", Archive{}},
        {"old15.rar", oldLayout(15)},
        {"old20.rar", oldLayout(20)},
        {"comment5.rar", terminatedComment5(false)},
        {"comment5-enc.rar", terminatedComment5(true)},
        {"unix-names.rar", unixNames()},
        {"late-dates5.rar", lateDates5()},
    };
}

TempDir::TempDir() {
    // Unique per process and per object: tests of several programs run at once.
    static int counter = 0;
    std::random_device random;
    // If all 100 attempts fail, dir_ stays empty and the destructor removes nothing.
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name =
            "myrar-test-" + std::to_string(random()) + "-" + std::to_string(++counter);
        std::filesystem::path p = std::filesystem::temp_directory_path() / name;
        std::error_code ec;
        // create_directory returns false for a name that already exists, so a name that is taken
        // leads to another attempt.
        if (std::filesystem::create_directory(p, ec)) {
            dir_ = p.string();
            return;
        }
    }
}

TempDir::~TempDir() {
    std::error_code ec;
    // remove_all deletes the folder with all its contents; errors go to `ec`, so the destructor
    // never throws.
    if (!dir_.empty()) {
        std::filesystem::remove_all(dir_, ec);
    }
}

// The archive is serialized by rar_writer::write and saved at path(name), and that path is
// returned for the test to open.
std::string TempDir::save(const std::string& name, const Archive& a) const {
    std::string p = path(name);
    rar_writer::saveFile(p, rar_writer::write(a));
    return p;
}

} // namespace fixtures
