#pragma once
// Opens an archive of either format, also behind a self-extracting stub, and hands out its
// entries in stored order. The single entry point for the lister and the unpackers.

#include "myrar/format/archive_entry.h"
#include "myrar/format/byte_source.h"
#include "myrar/format/rar4_reader.h"
#include "myrar/format/rar5_reader.h"

#include <memory>
#include <optional>
#include <string>

namespace myrar {

struct ArchiveReader {
    // password: code page 936 bytes, or none.
    Status open(ByteSource& source, const std::optional<std::string>& password);
    Status next(Entry& out);

    const ArchiveInfo& info() const;
    // Volume number counted from 1, once known (from the main header, or the end block
    // after the walk); 0 when the archive does not say.
    std::uint64_t volumeNumber() const;

    // What is left of this archive's budget for keys: its headers draw on it, and whoever
    // decrypts its comments draws on it too.
    KeyBudget& keyBudget() { return keyBudget_; }

private:
    Status tryAt(ByteSource& source, std::uint64_t offset,
                 const std::optional<std::string>& password, std::uint64_t headerLimit);

    KeyBudget keyBudget_;
    std::unique_ptr<Rar4Reader> rar4;
    std::unique_ptr<Rar5Reader> rar5;
};

} // namespace myrar
