#include "myrar/unpack/comment.h"

#include "myrar/checksum/crc32.h"
#include "myrar/unpack/unpack.h"

namespace myrar::unpack {

namespace {

bool crcMatches(const PackedComment& c, const std::vector<std::uint8_t>& text) {
    if (!c.hasCrc) {
        return true;
    }
    std::uint32_t actual = crc32(text.data(), text.size());
    return c.crcLow16Only ? (actual & 0xFFFF) == (c.crc & 0xFFFF) : actual == c.crc;
}

} // namespace

const char* commentStatusMessage(Status status) {
    switch (status) {
    case Status::Ok:
        return "";
    case Status::Unsupported:
        return "不支持该注释的压缩方式";
    case Status::TooLarge:
        return "注释过大";
    default:
        return "注释已损坏"; // whatever else went wrong, the comment is damaged
    }
}

Status unpackComment(const PackedComment& c, std::vector<std::uint8_t>& text) {
    text.clear();
    if (c.unpackedSize > kMaxCommentSize) {
        return Status::TooLarge;
    }
    std::vector<std::uint8_t> out;
    if (c.stored) {
        if (c.packedSize < c.unpackedSize) {
            return Status::Damaged;
        }
        out.assign(c.packed, c.packed + c.unpackedSize);
    } else {
        UnpackInput in;
        in.version = c.version;
        // No match of a comment reaches further back than the comment is long, so a larger
        // window than that only costs memory: a hostile header may ask for 256 MiB per comment.
        in.dictionarySize = c.dictionarySize == 0                ? kOldCommentDictionary
                            : c.dictionarySize < kMaxCommentSize ? c.dictionarySize
                                                                 : kMaxCommentSize;
        in.packed = c.packed;
        in.packedSize = c.packedSize;
        in.unpackedSize = c.unpackedSize;
        SolidState state;
        Status status = unpackToBuffer(in, state, out, kMaxCommentSize);
        if (status == Status::Unsupported) {
            return status;
        }
        if (status != Status::Ok) {
            return Status::Damaged; // a comment that does not unpack is damaged, however it fails
        }
    }
    if (out.size() != c.unpackedSize || !crcMatches(c, out)) {
        return Status::Damaged;
    }
    text.swap(out);
    return Status::Ok;
}

} // namespace myrar::unpack
