/*
 * Tests the breadth-first directory walk, and the collection that puts its results into the
 * window's units, against in-memory listers. FakeTree stands in for the file system. LoopingTree
 * adds folder ids and a path segment that leads back to its own folder, and NoIdentityTree gives
 * every folder id 0. The collection tests call collectArchives through a UnitsRunView over
 * FakeUnits, then read back the texts, rows, enabled flags and 按钮2 state changes it recorded.
 */
#include "app/units_run_view.h"
#include "rename/collection.h"
#include "rename/directory_scan.h"
#include "rename/folder_identity.h"
#include "support/fake_units.h"

#include <gtest/gtest.h>

#include <map>
#include <new>
#include <optional>
#include <set>

using rr::platform::DirectoryEntry;
using rr::ui::UnitId;

namespace {

// A tree in memory: directory path -> entries in "file system order". A name ending in "/"
// is a directory, one ending in "@" a directory link.
class FakeTree : public rr::platform::DirectoryLister {
public:
    // Looked up by the exact path string the walk passes, so any other spelling of a folder finds
    // nothing.
    std::map<std::string, std::vector<std::string>> dirs;
    // Every path list() was called with, in call order, found or not.
    std::vector<std::string> listed;

    bool list(const std::string& directory,
              const std::function<void(const DirectoryEntry&)>& found) override {
        listed.push_back(directory);
        auto it = dirs.find(directory);
        if (it == dirs.end()) {
            return false;
        }
        // Every listing starts with the dot entries, so the expected results hold only if the walk
        // passes them over instead of descending into them.
        found({".", true, false, std::nullopt});
        found({"..", true, false, std::nullopt});
        // The name is taken by value, so the trailing marker can be popped without changing the
        // stored list; '@' marks a link as well as a directory.
        for (std::string name : it->second) {
            DirectoryEntry e;
            if (name.back() == '/' || name.back() == '@') {
                e.isDirectory = true;
                e.isLink = name.back() == '@';
                name.pop_back();
            }
            e.name = name;
            found(e);
        }
        return true;
    }
};

} // namespace

// Each case builds a fresh tree. In "level by level", x1 and y1 come before d1 because deep lies
// one level further down.
TEST(DirectoryScan, WalksBreadthFirstInFileSystemOrder) {
    struct Case {
        const char* title;
        std::string root;
        std::map<std::string, std::vector<std::string>> dirs;
        std::vector<std::string> expected;
    } cases[] = {
        {"empty directory", "D:\\a", {{"D:\\a", {}}}, {}},
        {"missing directory", "D:\\none", {}, {}},
        {"files before subdirectories, unsorted",
         "D:\\a",
         {{"D:\\a", {"z.rar", "sub/", "b.txt"}}, {"D:\\a\\sub", {"c.rar"}}},
         {"D:\\a\\z.rar", "D:\\a\\b.txt", "D:\\a\\sub\\c.rar"}},
        {"level by level",
         "D:\\a",
         {{"D:\\a", {"x/", "y/"}},
          {"D:\\a\\x", {"deep/", "x1"}},
          {"D:\\a\\y", {"y1"}},
          {"D:\\a\\x\\deep", {"d1"}}},
         {"D:\\a\\x\\x1", "D:\\a\\y\\y1", "D:\\a\\x\\deep\\d1"}},
        {"unreadable subdirectory passed over",
         "D:\\a",
         {{"D:\\a", {"locked/", "f"}}},
         {"D:\\a\\f"}},
        {"links not followed",
         "D:\\a",
         {{"D:\\a", {"loop@", "f"}}, {"D:\\a\\loop", {"never"}}},
         {"D:\\a\\f"}},
        {"drive root joins without a doubled separator",
         "C:\\",
         {{"C:\\", {"a.rar", "d/"}}, {"C:\\d", {"b.rar"}}},
         {"C:\\a.rar", "C:\\d\\b.rar"}},
        {"double-byte names whose second byte is 0x5C",
         "D:\\\x9C\x5C",
         {{"D:\\\x9C\x5C", {"\x95\x5C.rar"}}},
         {"D:\\\x9C\x5C\\\x95\x5C.rar"}},
    };
    for (const auto& c : cases) {
        FakeTree tree;
        tree.dirs = c.dirs;
        std::vector<std::string> found;
        std::size_t n = rr::rename::scanDirectory(c.root, tree, found);
        EXPECT_EQ(found, c.expected) << c.title;
        EXPECT_EQ(n, c.expected.size()) << c.title;
    }
}

// The tree has entries under both "" and "\\", so a walk that joined the empty root into either
// path would show up in tree.listed.
TEST(DirectoryScan, EmptyRootWalksNothing) {
    FakeTree tree;
    tree.dirs[""] = {"x"};
    tree.dirs["\\"] = {"y"};
    std::vector<std::string> found;
    EXPECT_EQ(rr::rename::scanDirectory("", tree, found), 0u);
    EXPECT_TRUE(tree.listed.empty());
}

TEST(DirectoryScan, StopsWhenAsked) {
    FakeTree tree;
    tree.dirs = {{"D:\\a", {"f", "s/"}}, {"D:\\a\\s", {"g"}}};
    // The stop flag is set before the walk begins, so nothing is counted even though the root can
    // be listed.
    std::atomic<bool> stop{true};
    std::vector<std::string> found;
    EXPECT_EQ(rr::rename::scanDirectory("D:\\a", tree, found, &stop), 0u);
}

// With 2500 files the numbering runs past one, two and three digits, and each list starts with a
// stale row that must be gone afterwards.
TEST(Collection, FillsTheUpperListAndCount) {
    FakeTree tree;
    for (int i = 0; i < 2500; ++i) {
        tree.dirs["D:\\big"].push_back("f" + std::to_string(i));
    }
    rr::test::FakeUnits units;
    units.texts[UnitId::编辑框_路径] = "D:\\big";
    units.rows[UnitId::超级列表框1] = {{"1", "old"}};
    units.rows[UnitId::超级列表框2] = {{"1", "old"}};

    rr::app::UnitsRunView unitsView(units);
    EXPECT_EQ(rr::rename::collectArchives(unitsView, tree), 2500u);

    EXPECT_EQ(units.texts[UnitId::标签2], "文件数量：2500");
    // 按钮2 is switched off once and then on again, in that order.
    EXPECT_EQ(units.button2States, (std::vector<bool>{false, true}));
    ASSERT_EQ(units.rows[UnitId::超级列表框1].size(), 2500u);
    EXPECT_EQ(units.rows[UnitId::超级列表框1][0].number, "1");
    EXPECT_EQ(units.rows[UnitId::超级列表框1][9].number, "10");
    EXPECT_EQ(units.rows[UnitId::超级列表框1][2499].number, "2500");
    EXPECT_EQ(units.rows[UnitId::超级列表框1][2499].path, "D:\\big\\f2499");
    EXPECT_TRUE(units.rows[UnitId::超级列表框2].empty());
}

// No path is typed. The tree still offers entries under "", so any walk of it would show in
// tree.listed; instead one message row goes to 超级列表框2.
TEST(Collection, EmptyDirectoryBoxSaysSoAndWalksNothing) {
    FakeTree tree;
    tree.dirs[""] = {"x"};
    rr::test::FakeUnits units;
    rr::app::UnitsRunView unitsView(units);
    EXPECT_EQ(rr::rename::collectArchives(unitsView, tree), 0u);
    EXPECT_TRUE(tree.listed.empty());
    EXPECT_EQ(units.texts[UnitId::标签2], "文件数量：0");
    EXPECT_TRUE(units.rows[UnitId::超级列表框1].empty());
    ASSERT_EQ(units.rows[UnitId::超级列表框2].size(), 1u);
    EXPECT_NE(units.rows[UnitId::超级列表框2][0].path.find("未选择目录"), std::string::npos);
    EXPECT_EQ(units.rows[UnitId::超级列表框2][0].number, "1");
    EXPECT_EQ(units.enabled[UnitId::按钮2], true);
}

TEST(Collection, ButtonComesBackWhenMemoryRunsOutWhileFilling) {
    // The window's side of a unit operation gives a failure back to the run as the exception
    // it was; the run stops, and the window must still take the next press.
    class FullUnits : public rr::test::FakeUnits {
    public:
        // Every attempt to append rows throws, so the run fails as soon as it fills a list.
        void appendRows(UnitId, const std::vector<rr::ui::Row>&) override {
            throw std::bad_alloc();
        }
    } units;
    FakeTree tree;
    tree.dirs["D:\\a"] = {"x.rar"};
    units.texts[UnitId::编辑框_路径] = "D:\\a";
    rr::app::UnitsRunView unitsView(units);
    EXPECT_THROW(rr::rename::collectArchives(unitsView, tree), std::bad_alloc);
    EXPECT_EQ(units.button2States, (std::vector<bool>{false, true}));
}

// Ids that are all zero, all ones, or zero above with all ones below, name no single folder, so
// firstVisit never remembers them and a second call still returns true. A nonzero upper half, as
// in {7, 1, 0}, is enough to count.
TEST(FolderIdentity, IdsThatNameNoOneFolder) {
    using rr::platform::FolderId;
    constexpr std::uint64_t kOnes = ~std::uint64_t{0};
    struct Case {
        const char* title;
        FolderId id;
        bool namesOne;
    } cases[] = {
        {"index 0 from a network redirector", {7, 0, 0}, false},
        {"index of all ones", {7, 0, kOnes}, false},
        {"128-bit id of all ones", {7, kOnes, kOnes}, false},
        {"an NTFS index", {7, 0, 0x0005000000001234}, true},
        {"a ReFS id past 64 bits", {7, 1, 0}, true},
        {"a ReFS id of ones in its low half", {7, 1, kOnes}, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(rr::rename::namesOneFolder(c.id), c.namesOne) << c.title;
        rr::rename::VisitedFolders visited;
        EXPECT_TRUE(visited.firstVisit(c.id)) << c.title;
        EXPECT_EQ(visited.firstVisit(c.id), !c.namesOne) << c.title << ": met again";
    }
    // Ids count as distinct when they differ anywhere past the low 64 bits, or on the volume.
    rr::rename::VisitedFolders refs;
    EXPECT_TRUE(refs.firstVisit({7, 1, 42}));
    EXPECT_TRUE(refs.firstVisit({7, 2, 42})) << "ReFS ids differing past 64 bits";
    EXPECT_TRUE(refs.firstVisit({8, 1, 42})) << "the same id on another volume";
}

namespace {

// A tree in which "\again" leads back to the folder it is in without being marked as a link:
// the same folder under a longer name. A folder's id is the number `ids` gives its real path,
// told in its parent's listing as `listing` says, and whenever asked for.
class LoopingTree : public FakeTree {
public:
    // kReal puts each subfolder's id into its listed entry, kNone leaves the entry without one,
    // and kZero gives an all-zero id, which names no folder.
    enum class ListedIds { kReal, kNone, kZero };
    std::map<std::string, std::uint64_t> ids;
    ListedIds listing = ListedIds::kReal;
    std::vector<std::string> askedForId;

    // Records every path asked for, so a test can see when the walk asks for an id instead of
    // using a listed one.
    std::optional<rr::platform::FolderId> folderId(const std::string& directory) override {
        askedForId.push_back(directory);
        return idOf(directory);
    }
    bool list(const std::string& directory,
              const std::function<void(const DirectoryEntry&)>& found) override {
        // The listing is read under the real path, but ids come from the path as the walk spelled
        // it. realPath removes every \again, so both spellings give the same id.
        return FakeTree::list(realPath(directory), [&](const DirectoryEntry& entry) {
            DirectoryEntry given = entry;
            if (listing == ListedIds::kReal && entry.isDirectory) {
                given.id = idOf(rr::platform::joinPath(directory, entry.name));
            }
            if (listing == ListedIds::kZero && entry.isDirectory) {
                given.id = rr::platform::FolderId{};
            }
            found(given);
        });
    }

private:
    static std::string realPath(std::string path) {
        // Erases six characters, the length of \again, until none are left, so D:\a\s\again
        // becomes D:\a\s.
        for (std::size_t at; (at = path.find("\\again")) != std::string::npos;) {
            path.erase(at, 6);
        }
        return path;
    }
    std::optional<rr::platform::FolderId> idOf(const std::string& directory) const {
        auto it = ids.find(realPath(directory));
        if (it == ids.end()) {
            return std::nullopt;
        }
        rr::platform::FolderId id;
        id.low = it->second;
        return id;
    }
};

} // namespace

// Ids are 5 for D:\a and 6 for D:\a\s, and each "again" folder repeats one of them. So whichever
// way the ids arrive, only those two folders are listed, and f and g are the two files found.
TEST(DirectoryScan, ADirectoryMetAgainByIdentityIsNotListedTwice) {
    struct Case {
        const char* title;
        LoopingTree::ListedIds listing;
        std::vector<std::string> askedForId;
    } cases[] = {
        {"ids in the listing: only the root's is asked for",
         LoopingTree::ListedIds::kReal,
         {"D:\\a"}},
        {"a lister whose listings carry no ids",
         LoopingTree::ListedIds::kNone,
         {"D:\\a", "D:\\a\\s", "D:\\a\\again", "D:\\a\\s\\again"}},
        {"listed ids that name no folder are asked for again",
         LoopingTree::ListedIds::kZero,
         {"D:\\a", "D:\\a\\s", "D:\\a\\again", "D:\\a\\s\\again"}},
    };
    for (const auto& c : cases) {
        LoopingTree tree;
        tree.dirs = {{"D:\\a", {"f", "s/", "again/"}}, {"D:\\a\\s", {"g", "again/"}}};
        tree.ids = {{"D:\\a", 5}, {"D:\\a\\s", 6}};
        tree.listing = c.listing;
        std::vector<std::string> found;
        EXPECT_EQ(rr::rename::scanDirectory("D:\\a", tree, found), 2u) << c.title;
        EXPECT_EQ(tree.listed, (std::vector<std::string>{"D:\\a", "D:\\a\\s"})) << c.title;
        // When listings carry usable ids, only the root needs its own request; otherwise each
        // subfolder reached is asked for in walk order, the "again" ones included.
        EXPECT_EQ(tree.askedForId, c.askedForId) << c.title;
        EXPECT_EQ(rr::rename::scanDirectory("D:\\a", tree, found), 2u)
            << c.title << ": a new walk starts afresh";
    }
}

namespace {

// A looping tree whose folders all report the same id, as some network redirectors do (index 0).
class NoIdentityTree : public LoopingTree {
public:
    // Every folder gets id 0, which names no folder, so the visited set never cuts a walk short.
    void setDirs(std::map<std::string, std::vector<std::string>> tree) {
        for (const auto& [path, entries] : tree) {
            ids[path] = 0;
        }
        dirs = std::move(tree);
    }
};

} // namespace

TEST(DirectoryScan, FoldersWithoutAnIdentityAreAllWalked) {
    NoIdentityTree tree;
    tree.setDirs({{"N:\\share", {"a.rar", "one/", "two/"}},
                  {"N:\\share\\one", {"b.rar", "deeper/"}},
                  {"N:\\share\\one\\deeper", {"c.rar"}},
                  {"N:\\share\\two", {"d.rar"}}});
    std::vector<std::string> found;
    // Breadth-first: a.rar at the root, then the files of one and two, then c.rar from deeper, one
    // level further down.
    EXPECT_EQ(rr::rename::scanDirectory("N:\\share", tree, found), 4u);
    EXPECT_EQ(found,
              (std::vector<std::string>{"N:\\share\\a.rar", "N:\\share\\one\\b.rar",
                                        "N:\\share\\two\\d.rar", "N:\\share\\one\\deeper\\c.rar"}));
}

// "again" leads back to N:\share with id 0, so only the depth bound stops the walk. The root and
// kMaxWalkDepth nested levels are listed, and each level yields its own f.rar.
TEST(DirectoryScan, ALoopWithoutIdentityOrLinkMarkEndsAtTheDepthBound) {
    NoIdentityTree tree;
    tree.setDirs({{"N:\\share", {"f.rar", "again/"}}});
    std::vector<std::string> found;
    EXPECT_EQ(rr::rename::scanDirectory("N:\\share", tree, found), rr::rename::kMaxWalkDepth + 1);
    EXPECT_EQ(tree.listed.size(), rr::rename::kMaxWalkDepth + 1);
}

TEST(Collection, TheDirectoryBoxsPathIsMadeFullBeforeTheWalk) {
    FakeTree tree;
    tree.dirs["D:\\work\\downloads"] = {"a.rar"};
    rr::test::FakeUnits units;
    units.texts[UnitId::编辑框_路径] = "downloads";
    // Stands in for the full-path step: it prefixes D:\work\, so "downloads" becomes
    // D:\work\downloads.
    auto full = [](const std::string& path) -> std::optional<std::string> {
        return "D:\\work\\" + path;
    };
    rr::app::UnitsRunView unitsView(units);
    EXPECT_EQ(rr::rename::collectArchives(unitsView, tree, nullptr, full), 1u);
    EXPECT_EQ(tree.listed, std::vector<std::string>{"D:\\work\\downloads"});
    EXPECT_EQ(units.paths(UnitId::超级列表框1),
              std::vector<std::string>{"D:\\work\\downloads\\a.rar"});
    EXPECT_EQ(units.texts[UnitId::编辑框_路径], "downloads") << "the box keeps what was typed";
}

TEST(Collection, APathThatCannotBeMadeFullWalksNothingAndSaysSo) {
    FakeTree tree;
    tree.dirs["bad"] = {"a.rar"};
    rr::test::FakeUnits units;
    units.texts[UnitId::编辑框_路径] = "bad";
    // Always fails, so no walk may start, and the message row quotes the text as it was typed.
    auto none = [](const std::string&) -> std::optional<std::string> { return std::nullopt; };
    rr::app::UnitsRunView unitsView(units);
    EXPECT_EQ(rr::rename::collectArchives(unitsView, tree, nullptr, none), 0u);
    EXPECT_TRUE(tree.listed.empty());
    ASSERT_EQ(units.rows[UnitId::超级列表框2].size(), 1u);
    EXPECT_EQ(units.rows[UnitId::超级列表框2][0].path, "目录路径无效，未处理任何文件：bad");
    EXPECT_EQ(units.enabled[UnitId::按钮2], true);
}
