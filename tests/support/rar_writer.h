#pragma once
// Test-only writer of RAR 4.x and RAR 5.0 archives with stored data, for fixtures. It writes
// what the tests need to see in a listing: names in every form, folders, comments, streams,
// volumes, self-extracting stubs, encrypted entries and encrypted headers.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace rar_writer {

enum class Format { Rar4, Rar5 };
enum class Host { Windows, Unix };

// A comment packed by the caller: the bytes stored, the text they unpack to, and the unpack
// version of the packer.
struct PackedComment {
    std::string packed;
    std::string text;
    std::uint8_t version = 20;
};

struct Item {
    std::string name; // UTF-8, "/" between folders
    bool directory = false;
    std::string data; // stored bytes
    // Size to declare instead of data.size(); the data area then holds `data` only, so
    // sizes over 4 GiB cost nothing (method 3 is declared so no reader expects them stored).
    std::optional<std::uint64_t> declaredSize;
    std::optional<std::uint64_t> declaredPacked;
    bool unknownSize = false; // the header says the size is not recorded
    bool blake2 = false;      // RAR5: a BLAKE2sp hash record instead of the CRC32
    Host host = Host::Windows;
    std::uint32_t attributes = 0x20;    // DOS archive bit, or a Unix mode for Host::Unix
    std::uint32_t dosTime = 0x5A8B6C20; // 11-04-25 13:33:00
    bool encrypted = false;             // marks the entry encrypted (data is not really encrypted)
    bool splitBefore = false;
    bool splitAfter = false;
    bool rar4PlainName = false; // RAR4: code page 936 bytes only, no Unicode form
    // RAR4: the name field exactly as given, with no Unicode form: bytes in the maker's
    // character set, as archivers on Unix-type hosts store them.
    std::optional<std::string> storedName;
    std::optional<std::string> fileComment; // stored comment of this entry, even an empty one
    std::string streamName;                 // NTFS stream stored with this entry (UTF-8)
    // RAR 1.5/2.0 layout only: a packed comment inside the file header instead of fileComment.
    std::optional<PackedComment> packedFileComment;
    // RAR5: the file comment is encrypted with this password (UTF-8), as a real archiver
    // encrypts it.
    std::optional<std::string> fileCommentPassword;
};

struct Archive {
    Format format = Format::Rar4;
    std::vector<Item> items;
    std::string comment; // stored archive comment, bytes as given
    bool solid = false;
    bool volume = false;
    bool firstVolume = false;
    unsigned volumeNumber = 0; // counted from 0
    bool moreVolumes = false;
    std::string sfxStub;                       // bytes put before the archive
    std::optional<std::string> headerPassword; // UTF-8; encrypts every header after the main
    // RAR4: every encrypted header under a salt (and so a key) of its own, as a hostile
    // archive may store them.
    bool saltEachHeader = false;
    bool endBlock = true;
    // RAR4: 15 or 20 writes the RAR 1.5/2.0 layout: that unpack version in every file header,
    // no salt for encrypted entries, and comments inside the main and file headers, whose CRC
    // covers the fixed fields and the name but not the comment.
    unsigned oldVersion = 0;
    // RAR5: the comment's data ends with its NUL terminator, counted in its unpacked size, and
    // in a header-encrypted archive is padded with zeros to the cipher's block, as the archiver
    // stores it.
    bool rar5CommentTerminated = false;
};

std::vector<std::uint8_t> write(const Archive& archive);

// Writes bytes to a file; false on failure.
bool saveFile(const std::string& path, const std::vector<std::uint8_t>& bytes);

} // namespace rar_writer
