/*
 * Routes each entry to the decompressor for its unpack version and keeps that decompressor in a
 * SolidState between entries. unpack picks or reuses the decoder and records whether the entry
 * failed. unpackToBuffer wraps unpack with a sink that appends to a vector.
 */
#include "myrar/unpack/unpack.h"

#include "myrar/unpack/unpack15.h"
#include "myrar/unpack/unpack20.h"
#include "myrar/unpack/unpack29.h"
#include "myrar/unpack/unpack50.h"

#include <algorithm>

namespace myrar::unpack {

// Versions of one family share a decoder class, so a solid stream started under version 29 can
// continue with an entry marked 36.
Family familyOf(int version) {
    switch (version) {
    case 15:
        return Family::V15;
    case 20:
    case 26:
        return Family::V20;
    case 29:
    case 36:
        return Family::V29;
    case 50:
    case 70:
        return Family::V50;
    default:
        return Family::None;
    }
}

SolidState::SolidState() = default;
SolidState::~SolidState() = default;

static std::unique_ptr<Decoder> makeDecoder(Family family) {
    switch (family) {
    case Family::V15:
        return std::make_unique<Unpack15>();
    case Family::V20:
        return std::make_unique<Unpack20>();
    case Family::V50:
        return std::make_unique<Unpack50>();
    case Family::V29:
        return std::make_unique<Unpack29>();
    case Family::None:
        break;
    }
    return nullptr;
}

Status unpack(const UnpackInput& input, SolidState& state, const OutputSink& sink) {
    Family family = familyOf(input.version);
    if (input.solid) {
        // A solid entry needs the stream the previous entry left: a decoder of the same family
        // whose last entry did not fail.
        if (!state.decoder_ || state.family_ != family || state.broken_) {
            return Status::Damaged;
        }
    } else if (!state.decoder_ || state.family_ != family) {
        state.decoder_ = makeDecoder(family);
        // family_ stays None whenever no decoder could be made, so a following solid entry is
        // refused as Damaged.
        state.family_ = state.decoder_ ? family : Family::None;
        if (!state.decoder_) {
            return Status::Unsupported;
        }
    }
    Status status = state.decoder_->unpack(input, sink);
    // A broken stream cannot be continued by the next solid entry; the decoder and its window
    // are kept for the next fresh one, which starts them over.
    state.broken_ = status != Status::Ok;
    return status;
}

Status unpackToBuffer(const UnpackInput& input, SolidState& state, std::vector<std::uint8_t>& out,
                      std::uint64_t maxSize) {
    out.clear();
    if (input.unpackedSize > maxSize) {
        return Status::TooLarge;
    }
    // The header's size may be hostile: reserve only a bounded part up front.
    out.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(input.unpackedSize, 64u << 20)));
    // Each chunk the decoder hands on is appended in order, so out may grow past the bounded
    // reservation.
    return unpack(input, state, [&out](const std::uint8_t* data, std::size_t size) {
        out.insert(out.end(), data, data + size);
    });
}

} // namespace myrar::unpack
