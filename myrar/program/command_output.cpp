/*
 * Builds the banner every listing opens with, and turns a status that stopped the reading into its
 * message and exit code.
 */
#include "myrar/program/command_output.h"

#include "myrar/listing_format/exit_codes.h"
#include "myrar/listing_format/listing_format.h"

namespace myrar {

namespace {

const std::string kLineEnd{listing_format::kLineEnd};

} // namespace

std::string bannerLines() {
    return std::string(kLineEnd) + "myrar 1.0 RAR 压缩包查看器 (RAR 1.5-5.0)" + kLineEnd +
           "只读取文件头，不解压文件" + kLineEnd;
}

int tellFailure(Status s, const std::string& path, CommandOutput& output) {
    switch (s) {
    case Status::NotArchive:
        // This is the one message on standard output. It is led by a line end and not closed by
        // one, because for a file that is no archive it ends the listing itself.
        output.out += kLineEnd + path + " 不是 RAR 压缩包";
        return kExitNotArchive;
    case Status::NeedPassword:
        output.err += path + ": 文件头已加密，需要密码" + kLineEnd;
        return kExitPassword;
    case Status::BadPassword:
        output.err += path + ": 密码错误，或压缩包已损坏" + kLineEnd;
        return kExitPassword;
    case Status::Unsupported:
        output.err += path + ": 不支持的压缩包格式或加密方式" + kLineEnd;
        return kExitUnsupported;
    case Status::ReadError:
        output.err += path + ": 读取出错" + kLineEnd;
        return kExitCannotOpen;
    // Every status not named above is told as damage.
    default:
        output.err += path + ": 压缩包已损坏" + kLineEnd;
        return kExitDamaged;
    }
}

} // namespace myrar
