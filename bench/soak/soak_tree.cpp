/*
 * Writes a soak tree of RAR archives and other files to disk, and records for each file the fate a
 * correct rename run gives it. makeTree creates the root and has one Builder fill numbered folders
 * until the tree's .rar count reaches the request. Each folder gets the same fixed mix of fifty
 * .rar files and three others, and add saves every one and appends it as an Expected row.
 * Duplicate pairs are settled only after all folders exist, by the order the file system lists
 * each folder. writeManifest then prints the rows as tab-separated lines.
 */
#include "bench/soak/soak_tree.h"

#include "tests/support/rar_writer.h"

#include <windows.h>

#include <cstdio>
#include <functional>
#include <map>
#include <optional>

namespace soak {

namespace {

using rar_writer::Format;

// The first password is set on the encrypted archive expected to be renamed, the second on the one
// expected to stay untouched.
constexpr char kOurPassword[] = "qk5913";
constexpr char kOtherPassword[] = "not-ours";
constexpr int kLevelsPerGroup = 3; // d<g>, d<g>\sub, d<g>\sub\深层
constexpr UINT kCp936 = 936;

// Each conversion takes two passes: a call with no buffer returns the needed length, and the
// second call fills it. Lengths are passed explicitly, so no terminating NUL enters the result.
// Empty input returns at once, before any zero-length call.
std::string utf8FromCp936(const std::string& text) {
    if (text.empty()) {
        return {};
    }
    int wide =
        MultiByteToWideChar(kCp936, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring w(static_cast<std::size_t>(wide), L'\0');
    MultiByteToWideChar(kCp936, 0, text.data(), static_cast<int>(text.size()), w.data(), wide);
    int narrow = WideCharToMultiByte(CP_UTF8, 0, w.data(), wide, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(narrow), '\0');
    WideCharToMultiByte(CP_UTF8, 0, w.data(), wide, out.data(), narrow, nullptr, nullptr);
    return out;
}

// Turns every "\" into "/" and leaves all other characters as they are, before the names become
// archive items.
std::string slashed(std::string name) {
    for (char& c : name) {
        if (c == '\\') {
            c = '/';
        }
    }
    return name;
}

// Entry names are given in code page 936 with "\" between folders, as the tool shows them.
rar_writer::Archive archiveOf(Format format, std::initializer_list<std::string> names) {
    // Each item holds "soak data of " plus the name as given, so items with different names also
    // differ in content.
    rar_writer::Archive a;
    a.format = format;
    for (const std::string& name : names) {
        rar_writer::Item item;
        item.name = utf8FromCp936(slashed(name));
        item.data = "soak data of " + name;
        a.items.push_back(item);
    }
    return a;
}

// Returns the written archive as a string, the form that Expected::bytes and the saved files take.
std::string bytesOf(const rar_writer::Archive& a) {
    std::vector<std::uint8_t> b = rar_writer::write(a);
    return std::string(b.begin(), b.end());
}

// Three consecutive indexes share a group: 0 gives "d0", 1 "d0\sub", 2 "d0\sub\深层", 3 "d1".
// Folders are made in increasing index order, so each parent exists before CreateDirectoryA is
// asked for its child.
std::string folderName(int folder) {
    std::string group = "d" + std::to_string(folder / kLevelsPerGroup);
    switch (folder % kLevelsPerGroup) {
    case 0:
        return group;
    case 1:
        return group + "\\sub";
    default:
        return group + "\\sub\\深层";
    }
}

// Archives with encrypted headers cost a key derivation each to write, so the few kinds are
// written once and copied into every folder.
struct EncryptedBlobs {
    // Index 0 is Rar4 and index 1 is Rar5, as in the formats array below.
    std::string ours[2];
    std::string theirs[2];
    EncryptedBlobs() {
        const Format formats[2] = {Format::Rar4, Format::Rar5};
        for (int i = 0; i < 2; ++i) {
            rar_writer::Archive a = archiveOf(formats[i], {"secret.exe", "readme.txt"});
            a.headerPassword = kOurPassword;
            ours[i] = bytesOf(a);
            rar_writer::Archive b = archiveOf(formats[i], {"hidden.exe"});
            b.headerPassword = kOtherPassword;
            theirs[i] = bytesOf(b);
        }
    }
};

// Fills one folder per call into the referenced tree. The counter runs across all folders, so
// every number in a name is unique in the whole tree, and ok_ records whether every save so far
// has succeeded.
class Builder {
public:
    explicit Builder(Tree& tree) : tree_(tree) {}

    // Fails when the folder cannot be made, including when it already exists, or when any save so
    // far has failed. The rows below give 50 .rar files per folder: 17+13+2+1+2+4+2+3+1+1+1+1+2.
    bool folder(int index) {
        folder_ = folderName(index);
        if (!CreateDirectoryA((tree_.root + "\\" + folder_).c_str(), nullptr)) {
            return false;
        }
        // Even folders take the Rar4 encrypted blobs and use Rar5 as the other format; odd folders
        // do the reverse.
        const int alt = index % 2;
        const Format other = alt == 0 ? Format::Rar5 : Format::Rar4;
        // Each archive holds one .exe and is expected to be renamed after it: "a1.rar" holding
        // "bin\t1.exe" becomes "t1.rar".
        for (int i = 0; i < 17; ++i) {
            std::string n = next();
            renamed("rar4", "a" + n + ".rar",
                    archiveOf(Format::Rar4, {"readme.txt", "bin\\t" + n + ".exe"}),
                    "t" + n + ".rar");
        }
        for (int i = 0; i < 13; ++i) {
            std::string n = next();
            renamed("rar5", "b" + n + ".rar",
                    archiveOf(Format::Rar5, {"data\\x.txt", "app\\bin\\u" + n + ".exe"}),
                    "u" + n + ".rar");
        }
        for (Format f : {Format::Rar4, Format::Rar5}) {
            std::string n = next();
            renamed("chinese", "压缩包" + n + ".rar",
                    archiveOf(f, {"资料\\说明.txt", "程序\\工具" + n + ".exe"}),
                    "工具" + n + ".rar");
        }
        std::string up = next();
        // Not "UP<n>.RAR": that is the new name itself, letter case aside, and stays as it is.
        renamed("upper case", "UPPER" + up + ".RAR", archiveOf(other, {"Up" + up + ".EXE"}),
                "Up" + up + ".rar");
        std::string pair = next();
        duplicatePair(pair);
        for (Format f : {Format::Rar4, Format::Rar5}) {
            std::string n = next();
            // A file that is no copy of the archive holds the name: the archive keeps its own.
            add("taken by a file", "tk" + n + ".rar", bytesOf(archiveOf(f, {"k" + n + ".exe"})),
                Fate::Untouched);
            add("the taking file", "k" + n + ".rar", "plain text under the name it takes\r\n",
                Fate::Untouched);
        }
        // The archive's name already matches the .exe inside it, so it is expected to stay
        // untouched.
        for (Format f : {Format::Rar4, Format::Rar5}) {
            std::string n = next();
            add("already named", "n" + n + ".rar", bytesOf(archiveOf(f, {"n" + n + ".exe"})),
                Fate::Untouched);
        }
        // No entry ends in .exe; "setup.exe.txt" holds it only inside its name. The middle one of
        // the three is Rar5.
        for (int i = 0; i < 3; ++i) {
            std::string n = next();
            add("no match", "m" + n + ".rar",
                bytesOf(archiveOf(i == 1 ? Format::Rar5 : Format::Rar4,
                                  {"readme.txt", "data.bin", "setup.exe.txt"})),
                Fate::Untouched);
        }
        // Holds secret.exe and readme.txt behind our header password, so it is expected to end as
        // "secret.rar" in every folder.
        renamedBytes("encrypted, our password", "enc" + next() + ".rar", blobs_.ours[alt],
                     "secret.rar");
        add("encrypted, other password", "encx" + next() + ".rar", blobs_.theirs[alt],
            Fate::Untouched);
        // Begins with "Rar!" but holds nothing more of an archive.
        add("not an archive", "fake" + next() + ".rar", "Rar! is not enough to be an archive\n",
            Fate::Untouched);
        add("empty", "empty" + next() + ".rar", "", Fate::Untouched);
        volumes(next(), other);
        // The three files below share one number. Passing isRar false keeps all three out of
        // rarFiles, the .rar.bak one too, although it holds a real archive.
        std::string n = next();
        add("not .rar", "notes" + n + ".txt", "notes\r\n", Fate::Untouched, false);
        add("not .rar", "setup" + n + ".exe", "MZ", Fate::Untouched, false);
        add("not .rar", "a" + n + ".rar.bak",
            bytesOf(archiveOf(Format::Rar4, {"bak" + n + ".exe"})), Fate::Untouched, false);
        return ok_;
    }

    // Which of each pair the walk meets first takes the name; the tool lists a folder in the
    // order the file system gives, so the same listing tells.
    void settlePairs() {
        // Each folder is listed once, at its first pair, and that listing is reused for any later
        // pair there.
        std::map<std::string, std::map<std::string, int>> orders;
        for (const auto& [first, second] : pairs_) {
            std::string folder = folderOf(tree_.files[first].relative);
            auto it = orders.find(folder);
            if (it == orders.end()) {
                it = orders.emplace(folder, listingOrder(tree_.root + "\\" + folder)).first;
            }
            const std::map<std::string, int>& order = it->second;
            // Strips the folder and its "\" to get the bare name the listing holds:
            // "d0\sub\dupa5.rar" in "d0\sub" gives "dupa5.rar". The result is -1 when the listing
            // lacks the name.
            auto place = [&](std::size_t file) {
                const std::string& rel = tree_.files[file].relative;
                auto found = order.find(rel.substr(folder.size() + 1));
                return found == order.end() ? -1 : found->second;
            };
            // When the places are equal, as when neither name is listed, the second file wins.
            bool firstWins = place(first) < place(second);
            Expected& winner = tree_.files[firstWins ? first : second];
            Expected& loser = tree_.files[firstWins ? second : first];
            winner.fate = Fate::Renamed;
            loser.fate = Fate::Recycled;
            // A recycled file ends under no name, and the manifest prints "recycled" for it.
            loser.newName.clear();
        }
    }

private:
    // Uses pre-increment, so numbers start at 1.
    std::string next() { return std::to_string(++counter_); }

    // Appends the row even when the save fails. Once ok_ is false, the && skips saveFile, so no
    // later file is written while rows keep being added.
    void add(const std::string& kind, const std::string& name, const std::string& bytes, Fate fate,
             bool isRar = true, const std::string& newName = {}) {
        Expected e;
        e.kind = kind;
        e.relative = folder_ + "\\" + name;
        e.bytes = bytes;
        e.fate = fate;
        e.newName = newName;
        std::vector<std::uint8_t> raw(bytes.begin(), bytes.end());
        ok_ = ok_ && rar_writer::saveFile(tree_.root + "\\" + e.relative, raw);
        tree_.files.push_back(std::move(e));
        tree_.rarFiles += isRar ? 1 : 0;
    }
    void renamed(const std::string& kind, const std::string& name, const rar_writer::Archive& a,
                 const std::string& newName) {
        renamedBytes(kind, name, bytesOf(a), newName);
    }
    void renamedBytes(const std::string& kind, const std::string& name, const std::string& bytes,
                      const std::string& newName) {
        add(kind, name, bytes, Fate::Renamed, true, newName);
    }

    // Both files get identical bytes and the same target name. The indexes recorded in pairs_ let
    // settlePairs make one Renamed and the other Recycled.
    void duplicatePair(const std::string& n) {
        std::string target = "same" + n + ".rar";
        std::size_t first = tree_.files.size();
        // The same download twice: only a proved copy is deleted.
        const std::string copy = bytesOf(archiveOf(Format::Rar4, {"same" + n + ".exe"}));
        add("duplicate", "dupa" + n + ".rar", copy, Fate::Renamed, true, target);
        add("duplicate", "dupb" + n + ".rar", copy, Fate::Renamed, true, target);
        pairs_.emplace_back(first, first + 1);
    }

    // A whole set of two volumes: renamed as a whole after the program it holds.
    void volumes(const std::string& n, Format format) {
        // The first volume is flagged as a volume, as the first one and as having more to follow,
        // and its item is split after it. The second volume carries the same item split before it.
        rar_writer::Archive first = archiveOf(format, {"big" + n + ".exe"});
        first.volume = first.firstVolume = first.moreVolumes = true;
        first.items[0].splitAfter = true;
        renamedBytes("volume", "set" + n + ".part1.rar", bytesOf(first), "big" + n + ".part1.rar");
        // back() is the first volume's row, just added. Only this row carries the count of 2; the
        // second volume's row keeps 0.
        tree_.files.back().setVolumes = 2;
        rar_writer::Archive second = archiveOf(format, {"big" + n + ".exe"});
        second.volume = true;
        second.volumeNumber = 1;
        second.items[0].splitBefore = true;
        renamedBytes("volume", "set" + n + ".part2.rar", bytesOf(second), "big" + n + ".part2.rar");
    }

    // Maps each entry name to its place in the enumeration, with "." and ".." included if they are
    // listed. A folder that cannot be opened gives an empty map, which makes every place -1.
    static std::map<std::string, int> listingOrder(const std::string& folder) {
        std::map<std::string, int> order;
        WIN32_FIND_DATAA data;
        HANDLE find = FindFirstFileExA((folder + "\\*.*").c_str(), FindExInfoBasic, &data,
                                       FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
        if (find == INVALID_HANDLE_VALUE) {
            return order;
        }
        int place = 0;
        do {
            order.emplace(data.cFileName, place++);
        } while (FindNextFileA(find, &data));
        FindClose(find);
        return order;
    }

    // The referenced tree must outlive the Builder.
    Tree& tree_;
    // Built together with the Builder, so its four archives are written once for all folders.
    EncryptedBlobs blobs_;
    std::string folder_;
    int counter_ = 0;
    bool ok_ = true;
    std::vector<std::pair<std::size_t, std::size_t>> pairs_;
};

} // namespace

// Returns everything before the last "\": "d0\sub\a1.rar" gives "d0\sub". The result is empty when
// there is no "\".
std::string folderOf(const std::string& relative) {
    std::size_t cut = relative.rfind('\\');
    return cut == std::string::npos ? std::string() : relative.substr(0, cut);
}

// Creating the root fails when it already exists, which leaves files empty. Folders are added
// until rarFiles reaches archives, so 120 gives three folders and 150 .rar files, and zero or less
// gives none. Pairs are settled only after every file exists, so the listings are final.
Tree makeTree(const std::string& root, int archives) {
    Tree tree;
    tree.root = root;
    if (!CreateDirectoryA(root.c_str(), nullptr)) {
        return tree;
    }
    Builder builder(tree);
    for (int folder = 0; tree.rarFiles < archives; ++folder) {
        if (!builder.folder(folder)) {
            tree.files.clear();
            return tree;
        }
    }
    builder.settlePairs();
    return tree;
}

bool writeManifest(const Tree& tree, const std::string& path) {
    // Binary mode lets the "\r\n" written below reach the file unchanged.
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) {
        return false;
    }
    for (const Expected& e : tree.files) {
        // A renamed row prints its new name in place of a fate word.
        const char* fate = e.fate == Fate::Untouched  ? "untouched"
                           : e.fate == Fate::Recycled ? "recycled"
                                                      : e.newName.c_str();
        std::fprintf(out, "%s\t%s\t%s\r\n", e.kind.c_str(), e.relative.c_str(), fate);
    }
    // A write error still held in the buffer shows up in fclose's result.
    return std::fclose(out) == 0;
}

} // namespace soak
