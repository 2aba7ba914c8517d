/*
 * Writes the verbose listing of one archive from its headers. listArchive opens a file and
 * listSource takes a given source; both go to listInto, which writes through a SpillBuffer holding
 * the byte cap and sends error text straight to output.err. listInto reads entries in turn and
 * holds the archive comment until the first file or directory. It writes a name and details line
 * per entry, adds up the totals, then writes the totals line and, if asked, the volume end line.
 * Last, it maps the final reader status to an exit code.
 */
#include "myrar/program/listing.h"

#include "myrar/extract/entry_unpack.h"
#include "myrar/format/archive_reader.h"
#include "myrar/listing_format/exit_codes.h"
#include "myrar/listing_format/listing_format.h"
#include "myrar/program/listing_lines.h"
#include "myrar/program/message_cap.h"
#include "myrar/program/spill_buffer.h"
#include "myrar/program/volume_number_from_name.h"
#include "myrar/text/text_codec.h"

namespace myrar {

namespace {

namespace format = listing_format;

const std::string kLineEnd{format::kLineEnd};
// A comment whose data or CRC is wrong is not shown; the error output says why.
const char kDamagedComment[] = ": 注释已损坏";
constexpr char kEscape = 0x1B;

// A comment holding an escape sequence ESC [ digits/semicolons " could redefine keys on
// an ANSI console; such a comment is left out whole.
bool holdsEscapeSequence(const std::string& text) {
    // The loop needs two bytes, ESC and '['. For example ESC "[1;2" then a quote returns true,
    // while ESC "[1m" does not, since 'm' follows the digits.
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != kEscape || text[i + 1] != '[') {
            continue;
        }
        std::size_t j = i + 2;
        while (j < text.size() && ((text[j] >= '0' && text[j] <= '9') || text[j] == ';')) {
            ++j;
        }
        // Running out of text after the digits is no sequence.
        if (j < text.size() && text[j] == '"') {
            return true;
        }
    }
    return false;
}

std::string commentForDisplay(const Entry& comment, ArchiveReader& reader, ByteSource& source,
                              const std::optional<std::string>& password, bool& ok,
                              bool* damaged = nullptr) {
    const ArchiveInfo& info = reader.info();
    std::string text;
    // The reader's key budget is passed on, so keys for an encrypted comment are derived within
    // the same budget as the headers.
    Status r = readComment(comment, source, password, reader.keyBudget(), text);
    ok = r == Status::Ok;
    // A comment this archiver cannot unpack is left out quietly; any other failure is damage.
    if (damaged) {
        *damaged = r != Status::Ok && r != Status::Unsupported;
    }
    if (!ok) {
        return {};
    }
    // A RAR 5.0 comment is converted so that it is in code page 936 like the rest of the listing.
    if (info.format == Format::Rar5) {
        text = utf8ToCp936(text);
    }
    // The check runs after conversion, so it sees the bytes that would be written. A comment
    // dropped here is not marked damaged, so it gives no error line.
    if (holdsEscapeSequence(text)) {
        ok = false;
        return {};
    }
    return text;
}

int tooLarge(const std::string& path, CommandOutput& output) {
    output.err += path + ": 文件列表过大，已停止列出" + kLineEnd;
    return kExitTooLarge;
}

// What tellFailure writes to standard output is part of the listing and counts to its cap.
int failed(Status s, const std::string& path, SpillBuffer& out, CommandOutput& output) {
    // tellFailure writes into a scratch output, so its standard-output part passes through `out`
    // and its cap, in order with the listing, while its error part goes straight to error output.
    CommandOutput told;
    const int code = tellFailure(s, path, told);
    out.add(told.out);
    output.err += told.err;
    return code;
}

int listInto(ByteSource& source, const std::string& path,
             const std::optional<std::string>& password, SpillBuffer& out, CommandOutput& output,
             const ListingOptions& options);

} // namespace

int listArchive(const std::string& path, const std::optional<std::string>& password,
                CommandOutput& output, const ListingOptions& options) {
    SpillBuffer out(output, options.maxBytes);
    return listArchive(path, password, out, output, options);
}

int listArchive(const std::string& path, const std::optional<std::string>& password,
                SpillBuffer& out, CommandOutput& output, const ListingOptions& options) {
    FileSource source;
    // A file that cannot be opened still gets the banner, like every listing, but its message goes
    // to error output and not through tellFailure.
    if (!source.open(path)) {
        out.add(bannerLines());
        output.err += "无法打开 " + path + kLineEnd;
        return kExitCannotOpen;
    }
    return listInto(source, path, password, out, output, options);
}

int listSource(ByteSource& source, const std::string& path,
               const std::optional<std::string>& password, CommandOutput& output,
               const ListingOptions& options) {
    SpillBuffer out(output, options.maxBytes);
    return listInto(source, path, password, out, output, options);
}

namespace {

int listInto(ByteSource& source, const std::string& path,
             const std::optional<std::string>& password, SpillBuffer& out, CommandOutput& output,
             const ListingOptions& options) {
    out.add(bannerLines());
    ArchiveReader reader;
    Status s = reader.open(source, password);
    if (s != Status::Ok) {
        return failed(s, path, out, output);
    }

    // The archive comment stands above the archive line, so it waits for the first entry.
    std::string comment;
    bool commentTried = false;
    bool entriesBegun = false;
    std::uint64_t count = 0;
    std::uint64_t totalSize = 0;
    std::uint64_t totalPacked = 0;
    MessageCap errors;
    Entry e;
    // The cap is tested before each header is read, so nothing more is read once it is full. `s`
    // keeps the status that ended the loop, for the checks after it.
    while (!out.full() && (s = reader.next(e)) == Status::Ok) {
        if (e.kind == EntryKind::File || e.kind == EntryKind::Directory) {
            if (!entriesBegun) {
                out.add(comment + archiveHead(reader.info(), path) + entryBlockHead());
                comment.clear();
                entriesBegun = true;
            }
            out.add(nameLine(e) + formatDetails(e) + kLineEnd);
            // Packed size is added for every file and directory. Count and unpacked size skip an
            // entry continued from an earlier volume; for example, packed 1000 and size 5000 with
            // splitBefore set add 1000 to the packed total only.
            totalPacked += e.packedSize;
            if (!e.splitBefore) {
                ++count;
                totalSize += e.unpackedSize;
            }
        } else if (e.kind == EntryKind::ArchiveComment && !commentTried && !entriesBegun) {
            // Only the first: each further one would be unpacked for nothing.
            commentTried = true;
            // An archive comment is shown only while no entry has been written; one met after the
            // first entry is ignored.
            bool ok = false, damaged = false;
            std::string text = commentForDisplay(e, reader, source, password, ok, &damaged);
            if (ok) {
                // The leading line end puts an empty line between the banner and the comment.
                comment = std::string(kLineEnd) + commentLines(text);
            }
            if (damaged) {
                errors.add(output.err, path + kDamagedComment);
            }
        } else if (e.kind == EntryKind::FileComment && entriesBegun && options.extraLines) {
            // File comments and stream lines are written only after the entry block has begun and
            // when extraLines is set.
            bool ok = false, damaged = false;
            std::string text = commentForDisplay(e, reader, source, password, ok, &damaged);
            if (ok) {
                out.add(fileCommentLines(text));
            }
            if (damaged) {
                errors.add(output.err, path + kDamagedComment);
            }
        } else if (e.kind == EntryKind::Stream && entriesBegun && options.extraLines) {
            out.add(streamLine(e));
        }
    }
    // A cap reached inside the loop leaves the listing without its totals line.
    if (out.full()) {
        return tooLarge(path, output);
    }
    // A password failure is told before any totals line, even if entries were already listed.
    if (s == Status::BadPassword || s == Status::NeedPassword) {
        return failed(s, path, out, output);
    }

    const ArchiveInfo& info = reader.info();
    if (!entriesBegun) {
        out.add(comment + archiveHead(info, path) + std::string(format::kNoEntriesLine) + kLineEnd);
    } else {
        std::optional<std::uint64_t> volume;
        // The volume number comes from the reader, then from the file name, then falls back to 1.
        // For example, 0 from both gives 1.
        if (info.volume) {
            std::uint64_t n = reader.volumeNumber();
            if (n == 0) {
                n = volumeNumberFromName(path);
            }
            volume = n == 0 ? 1 : n;
        }
        out.add(std::string(format::kSeparator) + kLineEnd +
                totalsLine(count, totalSize, totalPacked, volume));
        // The volume end line needs the option, a volume, a listing that reached its end record
        // (status End), and a known answer in moreVolumes.
        if (options.volumeEnd && info.volume && s == Status::End && info.moreVolumes) {
            out.add(std::string(*info.moreVolumes ? format::kMoreVolumesLine
                                                  : format::kLastVolumeLine) +
                    kLineEnd);
        }
    }
    // The totals or volume end line may itself pass the cap.
    if (out.full()) {
        return tooLarge(path, output);
    }
    // Any other status, such as damage found part way, keeps what was listed, including the
    // totals, and then adds the failure message.
    if (s != Status::End) {
        return failed(s, path, out, output);
    }
    return kExitOk;
}

} // namespace

} // namespace myrar
