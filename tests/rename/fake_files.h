/*
 * FakeLister returns stored listings by path and records every path asked for. FakeFiles keeps a
 * name table that maps folded names to a file index, so aliases share one index, write time and
 * content. Tests seed files with addFile, addAlias and the fault sets, then pass FakeFiles where
 * file operations are expected. checkHolder answers in a fixed order, and for identical content it
 * returns a Held object that keeps the holder's key in held until it is destroyed.
 */
#pragma once
// In-memory stand-ins for List archive and the file operations. File names compare without
// regard to ASCII letter case, as on Windows, and one file may have several names.

#include "archiver/archive_lister.h"
#include "platform/file_operations.h"
#include "text/cp936_text.h"

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace rr::test {

class FakeLister : public archiver::ArchiveLister {
public:
    std::map<std::string, archiver::Listing> listings;
    std::vector<std::string> listed;
    // Called after each listing, to change the disk while the archiver "runs".
    std::function<void(const std::string&)> duringListing;

    // Lists each in turn, as one archiver run does.
    std::vector<archiver::Listing> listEach(const std::vector<std::string>& paths) override {
        std::vector<archiver::Listing> each;
        for (const std::string& path : paths) {
            each.push_back(listOne(path));
        }
        return each;
    }

    // Records the path and runs duringListing before the lookup, so a hook that changes the
    // listings affects this same call. An unknown path yields a failed listing of kind
    // kNoArchiver.
    archiver::Listing listOne(const std::string& path) {
        listed.push_back(path);
        if (duringListing) {
            duringListing(path);
        }
        auto it = listings.find(path);
        return it == listings.end()
                   ? archiver::Listing::failed(archiver::ListingFailure::kNoArchiver)
                   : it->second;
    }

    // insert_or_assign replaces any earlier listing of the path, so a test can redefine it between
    // checks.
    void add(const std::string& path, const std::vector<std::string>& names,
             bool isVolume = false) {
        archiver::Listing listing = archiver::Listing::of({});
        for (const std::string& name : names) {
            archiver::ListedEntry entry;
            entry.name = name;
            listing.entries.push_back(entry);
        }
        listing.isVolume = isVolume;
        listings.insert_or_assign(path, listing);
    }

    // An entry with its listed size and checksum.
    static archiver::ListedEntry entry(const std::string& name, std::uint64_t size,
                                       const std::string& checksum) {
        archiver::ListedEntry e;
        e.name = name;
        e.size = size;
        e.checksum = checksum;
        return e;
    }
    void addEntries(const std::string& path, const std::vector<archiver::ListedEntry>& entries) {
        listings.insert_or_assign(path, archiver::Listing::of(entries));
    }
    void fail(const std::string& path, archiver::ListingFailure failure) {
        listings.insert_or_assign(path, archiver::Listing::failed(failure));
    }
};

class FakeFiles : public platform::FileOperations {
public:
    // Folded name -> (file index, name as given).
    std::map<std::string, std::pair<std::uint64_t, std::string>> names;
    std::set<std::string> directories;
    // Folded paths that are links (reparse points), whatever they point at.
    std::set<std::string> links;
    std::map<std::uint64_t, std::uint64_t> writeTimes;
    std::map<std::uint64_t, std::string> contents;
    // Folded paths whose bytes cannot be read, and whose test gives no clear answer.
    std::set<std::string> unreadable;
    std::set<std::string> unknown;
    std::vector<std::string> recycled;
    std::vector<std::pair<std::string, std::string>> compared;
    // Folded paths of copies held open now, and those held while a file was recycled.
    std::multiset<std::string> held;
    std::vector<std::string> heldWhileRecycling;
    bool recycleFails = false;
    // Recycling succeeds this many times, then fails; below 0, never counts.
    int recycleFailsAfter = -1;
    bool renameFails = false;

    // Each call makes a new file index, even for a name already present, so adding a path again
    // drops its old identity; the write time starts at 1.
    void addFile(const std::string& path, const std::string& content = "") {
        std::uint64_t id = ++lastId_;
        names[key(path)] = {id, path};
        writeTimes[id] = 1;
        contents[id] = content;
    }
    void makeUnreadable(const std::string& path) { unreadable.insert(key(path)); }
    void makeUnknown(const std::string& path) { unknown.insert(key(path)); }
    // Another name of the file already under `path` (a short name, say).
    void addAlias(const std::string& path, const std::string& alias) {
        // Takes the index of the existing name; at() throws if that name was never added.
        names[key(alias)] = {names.at(key(path)).first, alias};
    }
    // Raises the write time of the index, so every alias of that file sees the change.
    void touch(const std::string& path) { ++writeTimes[names.at(key(path)).first]; }
    void remove(const std::string& path) { names.erase(key(path)); }

    bool has(const std::string& path) const { return names.count(key(path)) != 0; }
    std::vector<std::string> all() const {
        std::vector<std::string> out;
        for (const auto& [k, v] : names) {
            out.push_back(v.second);
        }
        return out;
    }

    std::optional<platform::FileStamp> stamp(const std::string& path) override {
        auto it = names.find(key(path));
        if (it == names.end()) {
            return std::nullopt;
        }
        platform::FileStamp s;
        s.fileIndex = it->second.first;
        // The size is the content length, so a file added without content has size 0.
        s.writeTime = writeTimes[it->second.first];
        s.size = contents[it->second.first].size();
        return s;
    }
    // Checked in order: unknown wins over an existing file, and a file wins over a directory of
    // the same name.
    platform::PathState lookUp(const std::string& path) override {
        if (unknown.count(key(path)) != 0) {
            return platform::PathState::kUnknown;
        }
        if (has(path)) {
            return platform::PathState::kFile;
        }
        if (directories.count(key(path)) != 0) {
            return platform::PathState::kDirectory;
        }
        return platform::PathState::kFree;
    }
    platform::HolderCheck checkHolder(const std::string& archive,
                                      const platform::FileStamp& archiveStamp,
                                      const std::string& holder) override {
        using platform::HolderKind;
        // Every comparison is recorded first, including those that return early.
        compared.push_back({archive, holder});
        if (links.count(key(holder)) != 0) {
            return {HolderKind::kLink, nullptr};
        }
        if (directories.count(key(holder)) != 0) {
            return {HolderKind::kFolder, nullptr};
        }
        if (!has(archive) || !has(holder) || unreadable.count(key(archive)) != 0 ||
            unreadable.count(key(holder)) != 0 || unknown.count(key(holder)) != 0) {
            return {HolderKind::kUnreadable, nullptr};
        }
        // The archive's stamp is checked before identity, so a touched archive reports
        // kArchiveChanged even when the holder is another name of the same file.
        if (stamp(archive) != archiveStamp) {
            return {HolderKind::kArchiveChanged, nullptr};
        }
        // Two names of one index, such as an alias, are the same file rather than a copy.
        if (names.at(key(archive)).first == names.at(key(holder)).first) {
            return {HolderKind::kSelf, nullptr};
        }
        if (contents[names.at(key(archive)).first] != contents[names.at(key(holder)).first]) {
            return {HolderKind::kDifferent, nullptr};
        }
        return {HolderKind::kCopy, std::make_unique<Held>(held, key(holder))};
    }
    // Fails unless the target is free, so it never overwrites; the index moves with the name,
    // keeping content and write time.
    bool rename(const std::string& from, const std::string& to) override {
        if (renameFails || !has(from) || lookUp(to) != platform::PathState::kFree) {
            return false;
        }
        auto node = names.at(key(from));
        names.erase(key(from));
        names[key(to)] = {node.first, to};
        return true;
    }
    bool recycle(const std::string& path) override {
        // A value of 0 fails. A positive count drops by one with each success until it reaches 0.
        // A value of -1 never changes.
        if (recycleFails || !has(path) || recycleFailsAfter == 0) {
            return false;
        }
        if (recycleFailsAfter > 0) {
            --recycleFailsAfter;
        }
        recycled.push_back(path);
        // A snapshot of every copy held at the moment of recycling, so tests can see a copy kept
        // open across the removal.
        heldWhileRecycling.insert(heldWhileRecycling.end(), held.begin(), held.end());
        remove(path);
        return true;
    }

    // Every table is keyed through this fold, so two spellings that differ only in ASCII case are
    // one file.
    static std::string key(const std::string& path) { return cp936::asciiLower(path); }

private:
    class Held : public platform::HeldCopy {
    public:
        Held(std::multiset<std::string>& held, std::string path) : held_(held), path_(path) {
            held_.insert(path_);
        }
        // Erases a single occurrence, so two Held objects on the same path each release only their
        // own.
        ~Held() override { held_.erase(held_.find(path_)); }

    private:
        std::multiset<std::string>& held_;
        std::string path_;
    };

    std::uint64_t lastId_ = 0;
};

} // namespace rr::test
