// A rename run whose tree changes under it: the real directory walk, the real file operations
// and the real carried myrar.exe over archives in a temporary tree, with one fault made on the
// file system after collection, just before one archive's listing or just after it. Whatever
// the fault did stays as it left it; every other archive meets its ordinary fate.

#include "app/units_run_view.h"
#include "archiver/archive_inspector.h"
#include "archiver/archiver_image.h"
#include "archiver/deployment.h"
#include "platform/directory_lister_win.h"
#include "platform/file_operations_win.h"
#include "platform/unique_handle_win.h"
#include "rename/collection.h"
#include "rename/rename_loop.h"
#include "support/window_test_support.h"
#include "tests/support/fake_units.h"
#include "tests/support/rar_writer.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <thread>
#include <vector>

namespace {

using rr::platform::UniqueHandle;
using rr::ui::UnitId;

// Relative path to content; a folder stands as kFolder.
using Tree = std::map<std::string, std::string>;
const std::string kFolder = "<folder>";

const std::string kRenamed = "a.rar";          // holds setup.exe
const std::string kKept = "keep.rar";          // holds nothing that matches
const std::string kVictimFolder = "victim";    // the folder a fault may strike
const std::string kVictim = "victim\\v.rar";   // holds victim.exe; the archive a fault strikes
const std::string kLate = "z\\y\\last.rar";    // holds late.exe; listed after the victim
const std::string kMovedFolder = "moved";      // where a renamed victim folder goes
const std::string kSideFile = "victim\\n.tmp"; // a replacement is written here first
const std::string kVictimTaken = "victim\\victim.rar"; // the victim's new name
const std::string kTakenBytes = "a file the user keeps";

std::string archiveHolding(const std::vector<std::string>& names) {
    rar_writer::Archive a;
    for (const auto& name : names) {
        rar_writer::Item item;
        item.name = name;
        item.data = "data of " + name;
        a.items.push_back(item);
    }
    std::vector<std::uint8_t> bytes = rar_writer::write(a);
    return std::string(bytes.begin(), bytes.end());
}

// Longer than the victim, and holding a name that would rename it.
const std::string& replacement() {
    static const std::string bytes = archiveHolding({"other.exe", "more data.txt"});
    return bytes;
}

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

struct FindHandle {
    HANDLE handle;
    ~FindHandle() {
        if (handle != INVALID_HANDLE_VALUE) {
            FindClose(handle);
        }
    }
};

void snapshotInto(const std::string& root, const std::string& relative, Tree& tree) {
    std::string directory = relative.empty() ? root : root + "\\" + relative;
    WIN32_FIND_DATAA data;
    FindHandle find{FindFirstFileA((directory + "\\*").c_str(), &data)};
    if (find.handle == INVALID_HANDLE_VALUE) {
        return;
    }
    do {
        std::string name = data.cFileName;
        if (name == "." || name == "..") {
            continue;
        }
        std::string path = relative.empty() ? name : relative + "\\" + name;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            tree[path] = kFolder;
            snapshotInto(root, path, tree);
        } else {
            tree[path] = readAll(root + "\\" + path);
        }
    } while (FindNextFileA(find.handle, &data));
}

// Every file and folder below `root`, with every file's bytes.
Tree snapshot(const std::string& root) {
    Tree tree;
    snapshotInto(root, "", tree);
    return tree;
}

void moveInModel(Tree& tree, const std::string& from, const std::string& to) {
    tree[to] = tree.at(from);
    tree.erase(from);
}

bool writeWhole(const std::string& path, const std::string& bytes) {
    UniqueHandle file(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD written = 0;
    return file.valid() &&
           WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                     nullptr) &&
           written == bytes.size();
}

// Opened as another program would hold it: shared with no one.
UniqueHandle lockVictim(const std::string& root) {
    UniqueHandle hold(CreateFileA((root + "\\" + kVictim).c_str(), GENERIC_READ, 0, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    EXPECT_TRUE(hold.valid()) << GetLastError();
    return hold;
}

enum class Moment { AfterCollection, BeforeListing, AfterListing };
// An archive changed after collection is just another archive; only its folder can fault then.
const std::vector<Moment> kFolderMoments = {Moment::AfterCollection, Moment::BeforeListing,
                                            Moment::AfterListing};
const std::vector<Moment> kArchiveMoments = {Moment::BeforeListing, Moment::AfterListing};

// One fault: what it does to the file system under `root` (a handle it gives stays open until
// the run has ended) and the same change made to the model of the tree.
struct Fault {
    const char* name;
    std::vector<Moment> moments;
    std::function<UniqueHandle(const std::string& root)> strike;
    std::function<void(Tree&)> model;
    // The words the lower list's row on the victim may start with, by the moment the fault
    // struck; no row when the moment is not named. Some reasons depend on how much the listing
    // tells of a failure, so more than one may be right.
    std::map<Moment, std::vector<std::string_view>> reports = {};
};

const std::vector<Fault>& faults() {
    static const std::vector<Fault> all = {
        {"FolderRemoved", kFolderMoments,
         [](const std::string& root) {
             EXPECT_TRUE(DeleteFileA((root + "\\" + kVictim).c_str()));
             EXPECT_TRUE(RemoveDirectoryA((root + "\\" + kVictimFolder).c_str()));
             return UniqueHandle();
         },
         [](Tree& tree) {
             tree.erase(kVictim);
             tree.erase(kVictimFolder);
         }},
        {"FolderRenamed", kFolderMoments,
         [](const std::string& root) {
             EXPECT_TRUE(MoveFileA((root + "\\" + kVictimFolder).c_str(),
                                   (root + "\\" + kMovedFolder).c_str()));
             return UniqueHandle();
         },
         [](Tree& tree) {
             moveInModel(tree, kVictim, kMovedFolder + "\\v.rar");
             moveInModel(tree, kVictimFolder, kMovedFolder);
         }},
        {"ArchiveDeleted", kArchiveMoments,
         [](const std::string& root) {
             EXPECT_TRUE(DeleteFileA((root + "\\" + kVictim).c_str()));
             return UniqueHandle();
         },
         [](Tree& tree) { tree.erase(kVictim); }},
        {"ArchiveReplacedByFolder", kArchiveMoments,
         [](const std::string& root) {
             std::string path = root + "\\" + kVictim;
             EXPECT_TRUE(DeleteFileA(path.c_str()));
             EXPECT_TRUE(CreateDirectoryA(path.c_str(), nullptr));
             return UniqueHandle();
         },
         [](Tree& tree) { tree[kVictim] = kFolder; }},
        {"ArchiveReplacedByAnother", kArchiveMoments,
         [](const std::string& root) {
             std::string side = root + "\\" + kSideFile;
             EXPECT_TRUE(writeWhole(side, replacement()));
             EXPECT_TRUE(MoveFileExA(side.c_str(), (root + "\\" + kVictim).c_str(),
                                     MOVEFILE_REPLACE_EXISTING));
             return UniqueHandle();
         },
         [](Tree& tree) { tree[kVictim] = replacement(); }},
        {"ArchiveRewrittenInPlace", kArchiveMoments,
         [](const std::string& root) {
             EXPECT_TRUE(writeWhole(root + "\\" + kVictim, replacement()));
             return UniqueHandle();
         },
         [](Tree& tree) { tree[kVictim] = replacement(); }},
        // Locked before its listing it cannot be read; after it, it cannot be renamed.
        {"ArchiveLocked",
         kArchiveMoments,
         lockVictim,
         [](Tree&) {},
         {{Moment::BeforeListing, {rr::rename::kUnreadableStart}},
          {Moment::AfterListing, {rr::rename::kRenameRefused}}}},
        // The name is taken by a file that is no copy of the archive: the archive stays.
        {"NameTakenWhileLocked",
         {Moment::AfterListing},
         [](const std::string& root) {
             EXPECT_TRUE(writeWhole(root + "\\" + kVictimTaken, kTakenBytes));
             return lockVictim(root);
         },
         [](Tree& tree) { tree[kVictimTaken] = kTakenBytes; },
         {{Moment::AfterListing, {rr::rename::kHolderStart}}}},
    };
    return all;
}

struct Case {
    const Fault* fault;
    Moment moment;
};

std::vector<Case> allCases() {
    std::vector<Case> cases;
    for (const Fault& fault : faults()) {
        for (Moment moment : fault.moments) {
            cases.push_back({&fault, moment});
        }
    }
    return cases;
}

std::string nameOf(const Case& c) {
    static const char* const moments[] = {"AfterCollection", "BeforeListing", "AfterListing"};
    return std::string(c.fault->name) + "_" + moments[static_cast<int>(c.moment)];
}

std::string caseName(const testing::TestParamInfo<Case>& info) {
    return nameOf(info.param);
}

void PrintTo(const Case& c, std::ostream* out) {
    *out << nameOf(c);
}

// The real lister, with a fault struck just before or just after one chosen archive's listing.
class FaultingLister : public rr::archiver::ArchiveLister {
public:
    FaultingLister(rr::archiver::ArchiveLister& real, std::string chosen, Moment moment,
                   std::function<void()> fault)
        : real_(real), chosen_(std::move(chosen)), moment_(moment), fault_(std::move(fault)) {}

    // The fault strikes before or after the run that lists the chosen archive.
    std::vector<rr::archiver::Listing> listEach(const std::vector<std::string>& paths) override {
        bool chosen = std::find(paths.begin(), paths.end(), chosen_) != paths.end();
        if (chosen && moment_ == Moment::BeforeListing) {
            strike();
        }
        std::vector<rr::archiver::Listing> listings = real_.listEach(paths);
        if (chosen && moment_ == Moment::AfterListing) {
            strike();
        }
        return listings;
    }
    int strikes() const { return strikes_; }

private:
    void strike() {
        ++strikes_;
        fault_();
    }

    rr::archiver::ArchiveLister& real_;
    std::string chosen_;
    Moment moment_;
    std::function<void()> fault_;
    int strikes_ = 0;
};

class RunFaults : public testing::TestWithParam<Case> {
protected:
    void SetUp() override {
        ASSERT_TRUE(deployment_.usable()) << "the carried archiver could not be written out";
        add(kRenamed, archiveHolding({"readme.txt", "setup.exe"}));
        add(kKept, archiveHolding({"readme.txt"}));
        add(kVictim, archiveHolding({"victim.exe"}));
        add(kLate, archiveHolding({"late.exe"}));
    }

    void add(const std::string& relative, const std::string& bytes) {
        ASSERT_TRUE(writeWhole(folder_.addFile(relative, ""), bytes)) << relative;
    }
    std::string at(const std::string& relative) const { return folder_.path() + "\\" + relative; }

    rr::test::TempFolder folder_;
    rr::archiver::Deployment deployment_{rr::archiver::archiverImage()};
};

TEST_P(RunFaults, WhatTheFaultLeftStaysAndEveryOtherArchiveMeetsItsFate) {
    const Fault& fault = *GetParam().fault;
    const Moment moment = GetParam().moment;
    Tree expected = snapshot(folder_.path());
    fault.model(expected);
    moveInModel(expected, kRenamed, "setup.rar");
    moveInModel(expected, kLate, "z\\y\\late.rar");

    rr::test::FakeUnits units;
    units.texts[UnitId::编辑框_路径] = folder_.path();
    rr::platform::WindowsDirectoryLister directories;
    rr::app::UnitsRunView unitsView(units);
    ASSERT_EQ(rr::rename::collectArchives(unitsView, directories), 4u);

    UniqueHandle held;
    auto strike = [&] { held = fault.strike(folder_.path()); };
    if (moment == Moment::AfterCollection) {
        strike();
    }
    rr::archiver::ArchiveInspector inspector(deployment_.archiverPath(),
                                             deployment_.workDirectory());
    FaultingLister lister(inspector, at(kVictim), moment, strike);
    rr::platform::WindowsFileOperations files;
    rr::rename::RunTotals totals = rr::rename::renameArchives(unitsView, lister, files, ".exe");
    held.reset();

    EXPECT_EQ(lister.strikes(), moment == Moment::AfterCollection ? 0 : 1);
    EXPECT_EQ(snapshot(folder_.path()), expected);
    EXPECT_EQ(totals.rows, 4);
    EXPECT_EQ(totals.renamed, 2);
    EXPECT_EQ(totals.deleted, 0);
    const std::vector<std::string>& progress = units.history[UnitId::标签3];
    EXPECT_EQ(std::count(progress.begin(), progress.end(), std::string(rr::rename::kFinished)), 1);
    EXPECT_EQ(units.texts[UnitId::标签3], rr::rename::kFinished);
    // The victim's folder is listed before the deeper one, so the rows come in this order,
    // the summary last.
    // The victim is never acted on, and always told of: by the fault's own words, or else as
    // gone or changed.
    std::vector<std::string> rows = units.paths(UnitId::超级列表框2);
    auto told = fault.reports.find(moment);
    const std::vector<std::string_view> words =
        told != fault.reports.end()
            ? told->second
            : std::vector<std::string_view>{rr::rename::kVanished, rr::rename::kChanged};
    // The summary's reasons row comes only when the victim kept its name.
    if (rows.size() == 5 && rows.back().rfind(rr::rename::kSummaryReasons, 0) == 0) {
        rows.pop_back();
    }
    ASSERT_EQ(rows.size(), 4u) << testing::PrintToString(rows);
    EXPECT_EQ(rows.front(), "已改名为 setup.rar：" + at(kRenamed));
    const std::string& row = rows[1];
    bool known = std::any_of(words.begin(), words.end(),
                             [&row](std::string_view w) { return row.rfind(w, 0) == 0; });
    EXPECT_TRUE(known) << row;
    std::string victim = at(kVictim);
    EXPECT_EQ(row.substr(row.size() - std::min(row.size(), victim.size())), victim);
    EXPECT_EQ(rows[rows.size() - 2], "已改名为 late.rar：" + at(kLate));
    EXPECT_EQ(rows.back().rfind("完成：改名 2 个，删除重复 0 个", 0), 0u) << rows.back();
}

INSTANTIATE_TEST_SUITE_P(Faults, RunFaults, testing::ValuesIn(allCases()), caseName);

// The archiver that has just listed an archive, or a virus scanner, may hold it a moment
// longer (Wine lets go of an ended process's files a little late): the archive is renamed all
// the same once it is let go.
TEST(RunFaultsOfAMoment, AnArchiveHeldAMomentAfterItsListingIsStillRenamed) {
    constexpr DWORD kHeldMs = 300;
    rr::test::TempFolder folder;
    std::string victim = folder.addFile("held.rar", "");
    ASSERT_TRUE(writeWhole(victim, archiveHolding({"victim.exe"})));
    rr::archiver::Deployment deployment(rr::archiver::archiverImage());
    rr::test::FakeUnits units;
    units.rows[UnitId::超级列表框1] = {{"1", victim}};

    std::thread releaser;
    auto hold = [&] {
        // Shared for reading and writing, as a C runtime opens a file, but not for renaming.
        HANDLE held = CreateFileA(victim.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(held, INVALID_HANDLE_VALUE);
        releaser = std::thread([held] {
            Sleep(kHeldMs);
            CloseHandle(held);
        });
    };
    rr::archiver::ArchiveInspector inspector(deployment.archiverPath(), deployment.workDirectory());
    FaultingLister lister(inspector, victim, Moment::AfterListing, hold);
    rr::platform::WindowsFileOperations files;
    rr::app::UnitsRunView unitsView(units);
    rr::rename::RunTotals totals = rr::rename::renameArchives(unitsView, lister, files, ".exe");
    releaser.join();

    EXPECT_EQ(totals.renamed, 1);
    EXPECT_EQ(GetFileAttributesA(victim.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_NE(GetFileAttributesA((folder.path() + "\\victim.rar").c_str()),
              INVALID_FILE_ATTRIBUTES);
}

} // namespace
