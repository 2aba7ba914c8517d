/*
 * Runs the cw command. It opens the archive's headers and walks them until it meets the archive
 * comment or the first file or directory entry. It then reads the comment's bytes and writes them
 * to the destination through CommentTarget, asking first when that file already exists. Every path
 * returns an exit code, with its message in output.err or the "no comment" line in output.out.
 */
#include "myrar/program/write_comment.h"

#include "myrar/extract/entry_unpack.h"
#include "myrar/format/archive_reader.h"
#include "myrar/format/byte_source.h"
#include "myrar/listing_format/exit_codes.h"
#include "myrar/listing_format/listing_format.h"

namespace myrar {

namespace {

const std::string kLineEnd{listing_format::kLineEnd};

// Opens the file and the archive's headers: kExitOk, or the exit code with its message told.
int openArchive(const std::string& path, const std::optional<std::string>& password,
                FileSource& source, ArchiveReader& reader, CommandOutput& output) {
    if (!source.open(path)) {
        output.err += "无法打开 " + path + kLineEnd;
        return kExitCannotOpen;
    }
    Status s = reader.open(source, password);
    if (s != Status::Ok) {
        return tellFailure(s, path, output);
    }
    return kExitOk;
}

} // namespace

int writeComment(const std::string& path, const std::string& destination,
                 const std::optional<std::string>& password, const CommentTarget& target,
                 CommandOutput& output) {
    output.out += bannerLines();
    // This is checked before the archive is opened, so a missing destination costs no read.
    if (destination.empty() || destination[0] == '*') {
        output.err += std::string("需要目的地文件名称") + kLineEnd;
        return kExitUsage;
    }
    FileSource source;
    ArchiveReader reader;
    if (int code = openArchive(path, password, source, reader, output); code != kExitOk) {
        return code;
    }
    Status s = Status::Ok;
    Entry e;
    bool found = false;
    while ((s = reader.next(e)) == Status::Ok) {
        if (e.kind == EntryKind::ArchiveComment) {
            found = true;
            break;
        }
        if (e.kind == EntryKind::File || e.kind == EntryKind::Directory) {
            break; // the archive comment comes before the entries
        }
    }
    // A read failure matters only when no comment was found; End just means the headers ran out
    // without one.
    if (!found && s != Status::Ok && s != Status::End) {
        return tellFailure(s, path, output);
    }
    if (!found) {
        output.out += std::string(kLineEnd) + "没有备注" + kLineEnd;
        return kExitOk;
    }
    std::string text;
    Status r = readComment(e, source, password, reader.keyBudget(), text);
    if (r == Status::Unsupported) {
        output.err += path + ": 压缩包注释经过压缩，本程序暂时无法解压它" + kLineEnd;
        return kExitUnsupported;
    }
    // Any failure other than Unsupported is told as a damaged archive, whatever status readComment
    // gave.
    if (r != Status::Ok) {
        return tellFailure(Status::Damaged, path, output);
    }
    // With no console to ask, or a no answer, the existing file is left alone and the command ends
    // with kExitCannotWrite.
    if (target.exists(destination)) {
        std::string question = destination + " 早已存在。覆盖它吗?";
        if (!target.confirmOverwrite(question)) {
            output.err += destination + " 早已存在，没有覆盖它" + kLineEnd;
            return kExitCannotWrite;
        }
    }
    if (!target.write(destination, text)) {
        output.err += "无法写入 " + destination + kLineEnd;
        return kExitCannotWrite;
    }
    return kExitOk;
}

} // namespace myrar
