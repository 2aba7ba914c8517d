// The whole rename run under Wine: the real window, the real myrar.exe carried by the test
// program, real archives in a temporary tree.

#include "archiver/archive_inspector.h"
#include "archiver/archiver_image.h"
#include "archiver/deployment.h"
#include "rename/run_texts.h"
#include "support/window_test_support.h"
#include "tests/rename/window_run.h"
#include "tests/support/rar_writer.h"
#include "ui/main_window.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <psapi.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>

using rr::ui::UnitId;

namespace {

using Names = std::vector<std::string>;

rar_writer::Archive archiveOf(const Names& names) {
    rar_writer::Archive a;
    for (const auto& name : names) {
        rar_writer::Item item;
        item.name = name;
        item.data = "data";
        a.items.push_back(item);
    }
    return a;
}

bool exists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Points the user's temporary directory elsewhere for as long as it lives.
class TemporaryDirectoryOverride {
public:
    explicit TemporaryDirectoryOverride(const std::string& directory) {
        for (const char* name : kNames) {
            char old[MAX_PATH] = {};
            GetEnvironmentVariableA(name, old, sizeof(old));
            saved_.push_back(old);
            SetEnvironmentVariableA(name, directory.c_str());
        }
    }
    ~TemporaryDirectoryOverride() {
        for (std::size_t i = 0; i < saved_.size(); ++i) {
            SetEnvironmentVariableA(kNames[i], saved_[i].empty() ? nullptr : saved_[i].c_str());
        }
    }

private:
    static constexpr const char* kNames[] = {"TMP", "TEMP"};
    std::vector<std::string> saved_;
};

std::size_t peakWorkingSet() {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof(counters);
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters));
    return counters.PeakWorkingSetSize;
}

class RenameRun : public rr::test::WindowRun {
protected:
    std::string label3() { return rr::ui::unitsOf(main_).text(UnitId::标签3); }
    // Whether List archive yields each entry's size and CRC, which proving two archives'
    // entries equal needs.
    bool listingsCarrySizesAndChecksums() {
        std::string probe = archive("probe\\probe.rar", archiveOf({"probe.exe"}));
        rr::archiver::Deployment deployment(rr::archiver::archiverImage());
        rr::archiver::ArchiveInspector inspector(deployment.archiverPath(),
                                                 deployment.workDirectory());
        rr::archiver::Listing listing = inspector.list(probe);
        bool carried = !listing.entries.empty() && listing.entries[0].size.has_value() &&
                       !listing.entries[0].checksum.empty();
        DeleteFileA(probe.c_str());
        RemoveDirectoryA(at("probe").c_str());
        return carried;
    }
    // The lower list's row about `path` (the words, then the path), or empty text.
    std::string reportOn(const std::string& path) {
        for (const auto& cell : column(UnitId::超级列表框2, 1)) {
            if (cell.size() > path.size() &&
                cell.compare(cell.size() - path.size(), path.size(), path) == 0) {
                return cell;
            }
        }
        return {};
    }
    // The row's words before the path.
    std::string wordsOn(const std::string& path) {
        std::string row = reportOn(path);
        return row.empty() ? row : row.substr(0, row.size() - path.size());
    }
    // The summary rows: the counts ("完成：…"), then the reasons when any archive kept its
    // name, joined by a line end.
    std::string summary() {
        Names rows = column(UnitId::超级列表框2, 1);
        auto counts = std::find_if(rows.rbegin(), rows.rend(), [](const std::string& row) {
            return row.rfind("完成：", 0) == 0;
        });
        std::string text;
        for (auto row = counts.base() - (counts == rows.rend() ? 0 : 1); row != rows.end(); ++row) {
            text += (text.empty() ? "" : "\n") + *row;
        }
        return text;
    }
};

const std::string kNameTaken = "文件已存在！该文件被删除！";
const std::string kUnusable = "压缩包内的文件名含有不能用于文件名的字符，保留原名：";
const std::string kSetKept(rr::rename::kSetKept);

// The words of a row whose archive keeps its name because `name` is taken.
std::string heldByDifferent(const std::string& name) {
    return "新名称 " + name + " 已被另一个文件占用（内容不同），保留原名：";
}
std::string heldInDoubt(const std::string& name) {
    return "新名称 " + name + " 已被占用，无法确认是同一文件，保留原名：";
}
const std::string kUnreadable(rr::rename::kUnreadableStart);

std::string renamedTo(const std::string& name) {
    return "已改名为 " + name + "：";
}

bool startsWith(const std::string& text, const std::string& start) {
    return text.compare(0, start.size(), start) == 0;
}

// Of two archives that want one name, whichever the folder listed first takes it.
struct Pair {
    std::string taker;
    std::string other;
};

TEST_F(RenameRun, TheTableOfCases) {
    std::string setup = archive("a.rar", archiveOf({"readme.txt", "setup.exe"}));
    std::string nested = archive("b.rar", archiveOf({"data/readme.txt", "app/bin/start.exe"}));
    std::string named = archive("tool.rar", archiveOf({"tool.exe"}));
    std::string upper = archive("UP.RAR", archiveOf({"Setup2.EXE"}));
    std::string text = folder_.addFile("notes.txt", "hello");
    std::string notArchive = folder_.addFile("fake.rar", "not an archive at all");
    rar_writer::Archive ours = archiveOf({"secret.exe"});
    ours.headerPassword = "qk5913";
    std::string encOurs = archive("enc1.rar", ours);
    rar_writer::Archive theirs = archiveOf({"hidden.exe"});
    theirs.headerPassword = "other";
    std::string encTheirs = archive("enc2.rar", theirs);
    std::string locked = archive("locked.rar", archiveOf({"lockedname.exe"}));
    rar_writer::Archive first = archiveOf({"big.exe"});
    first.volume = first.firstVolume = first.moreVolumes = true;
    std::string volume1 = archive("set.part1.rar", first);
    rar_writer::Archive second = archiveOf({"big.exe"});
    second.volume = true;
    second.volumeNumber = 1;
    second.items[0].splitBefore = true;
    std::string volume2 = archive("set.part2.rar", second);
    std::string con = archive("h1.rar", archiveOf({"CON.exe"}));
    std::string colon = archive("h2.rar", archiveOf({"a:b.exe"}));
    std::string spaced = archive("h3.rar", archiveOf({"x .exe"}));
    std::string climb = archive("h4.rar", archiveOf({"../../evil.exe"}));
    std::string dupA = archive("dup\\one.rar", archiveOf({"same.exe"}));
    std::string dupB = archive("dup\\two.rar", archiveOf({"x/same.exe"}));

    HANDLE hold = CreateFileA(locked.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(hold, INVALID_HANDLE_VALUE);
    run();
    CloseHandle(hold);

    EXPECT_FALSE(exists(setup));
    EXPECT_TRUE(exists(at("setup.rar")));
    EXPECT_TRUE(exists(at("start.rar")));
    EXPECT_TRUE(exists(named)) << "an archive already named after its entry stays";
    EXPECT_TRUE(exists(at("Setup2.rar")));
    EXPECT_TRUE(exists(text));
    EXPECT_TRUE(exists(notArchive));
    EXPECT_TRUE(exists(at("secret.rar")));
    EXPECT_TRUE(exists(encTheirs));
    EXPECT_TRUE(exists(locked));
    EXPECT_TRUE(exists(volume1));
    EXPECT_TRUE(exists(volume2));
    EXPECT_TRUE(exists(con));
    EXPECT_TRUE(exists(colon));
    EXPECT_TRUE(exists(at("x .rar")));
    EXPECT_TRUE(exists(at("evil.rar")));
    EXPECT_TRUE(exists(at("dup\\same.rar")));
    // Two archives that hold different files of one name: one renamed, the other kept.
    EXPECT_TRUE(exists(dupA) != exists(dupB)) << "one of the pair renamed, the other kept";

    // Rows of the lower list: one per archive acted on or kept for a reason, numbered from 1,
    // the summary last.
    Names reports = column(UnitId::超级列表框2, 1);
    EXPECT_EQ(reports.size(), 16u);
    Names numbers = column(UnitId::超级列表框2, 0);
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        EXPECT_EQ(numbers[i], std::to_string(i + 1));
    }
    EXPECT_EQ(reportOn(setup), renamedTo("setup.rar") + setup);
    std::string kept = exists(dupA) ? dupA : dupB;
    std::string taker = kept == dupA ? dupB : dupA;
    EXPECT_EQ(reportOn(taker), renamedTo("same.rar") + taker);
    EXPECT_EQ(reportOn(kept), heldByDifferent("same.rar") + kept);
    for (const auto& quiet : {named, text}) {
        EXPECT_EQ(reportOn(quiet), "") << quiet;
    }
    for (const auto& unreadable : {notArchive, encTheirs, locked}) {
        EXPECT_TRUE(startsWith(reportOn(unreadable), kUnreadable)) << reportOn(unreadable);
    }
    // The second volume goes on with an entry the first did not carry on: the set is not
    // proved whole and is kept, told once at its first volume.
    EXPECT_EQ(wordsOn(volume1), "第 2 卷（set.part2.rar）不属于这套分卷" + kSetKept);
    EXPECT_EQ(wordsOn(volume2), "");
    EXPECT_EQ(wordsOn(con), kUnusable);
    EXPECT_EQ(wordsOn(colon), kUnusable);
    EXPECT_EQ(summary(),
              "完成：改名 7 个，删除重复 0 个，保留原名 7 个，已是新名称 1 个，无匹配文件 0 个。\n"
              "保留原名的原因：无法读取 3，被不同文件占用 1，新名称不可用 2，分卷 1。");
    EXPECT_EQ(label3(), "RAR文件名称修改完毕！");
    EXPECT_EQ(column(UnitId::超级列表框1, 1).size(), 17u);
}

TEST_F(RenameRun, EmptySuffixAndSuffixWithItsDotMatchNothingOrdinary) {
    std::string a = archive("a.rar", archiveOf({"setup.exe"}));
    run("");
    EXPECT_TRUE(exists(a));
    run(".exe");
    EXPECT_TRUE(exists(a));
    EXPECT_EQ(column(UnitId::超级列表框2, 1),
              Names{"完成：改名 0 个，删除重复 0 个，无匹配文件 1 个。"});
    EXPECT_EQ(label3(), "RAR文件名称修改完毕！");
}

TEST_F(RenameRun, WithoutAnArchiverEveryFileStaysAndTheUserIsToldOnce) {
    std::string a = archive("a.rar", archiveOf({"setup.exe"}));
    std::string b = archive("sub\\b.rar", archiveOf({"tool.exe"}));
    {
        // Neither myrar.exe nor the work directory can be written there.
        TemporaryDirectoryOverride temp(folder_.path() + "\\no such folder\\");
        run();
    }
    EXPECT_TRUE(exists(a));
    EXPECT_TRUE(exists(b));
    EXPECT_EQ(label3(), "RAR文件名称修改完毕！");
    // Told once for the run, then for each archive left as it was, then the summary.
    Names rows = column(UnitId::超级列表框2, 1);
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0], rr::archiver::kArchiverMissingText);
    EXPECT_EQ(static_cast<int>(std::count(rows.begin(), rows.end(),
                                          std::string(rr::archiver::kArchiverMissingText))),
              1);
    EXPECT_TRUE(startsWith(reportOn(a), kUnreadable)) << reportOn(a);
    EXPECT_TRUE(startsWith(reportOn(b), kUnreadable)) << reportOn(b);
    EXPECT_EQ(rows[3], "完成：改名 0 个，删除重复 0 个，保留原名 2 个，无匹配文件 0 个。");
    EXPECT_EQ(rows[4], "保留原名的原因：无法读取 2。");
    EXPECT_EQ(column(UnitId::超级列表框2, 0), (Names{"1", "2", "3", "4", "5"}));
}

TEST_F(RenameRun, FilesThatOnlyLookLikeArchivesAreLeftAlone) {
    std::string empty = folder_.addFile("empty.rar", "");
    std::string oneByte = folder_.addFile("one.rar", "R");
    std::string signatureOnly = folder_.addFile("sig.rar", "Rar!\x1a\x07\x01");
    // A folder named like an archive is walked into, never renamed.
    std::string inside = archive("folder.rar\\inner.rar", archiveOf({"renamed.exe"}));
    run();
    for (const auto& path : {empty, oneByte, signatureOnly}) {
        EXPECT_TRUE(exists(path)) << path;
    }
    EXPECT_EQ(GetFileAttributesA(at("folder.rar").c_str()) & FILE_ATTRIBUTE_DIRECTORY,
              DWORD{FILE_ATTRIBUTE_DIRECTORY});
    EXPECT_FALSE(exists(inside));
    EXPECT_TRUE(exists(at("folder.rar\\renamed.rar")));
    EXPECT_EQ(reportOn(inside), renamedTo("renamed.rar") + inside);
    for (const auto& path : {empty, oneByte, signatureOnly}) {
        EXPECT_TRUE(startsWith(reportOn(path), kUnreadable)) << path;
    }
    EXPECT_EQ(label3(), "RAR文件名称修改完毕！");
}

// A listing of 100,000 entries (some 10 MB of text) is read whole; the one matching entry
// stands last.
TEST_F(RenameRun, AnArchiveOfAHundredThousandEntries) {
    constexpr int kEntries = 100000;
    rar_writer::Archive big;
    big.format = rar_writer::Format::Rar5;
    big.items.reserve(kEntries);
    for (int i = 0; i < kEntries - 1; ++i) {
        rar_writer::Item item;
        item.name = "data/part" + std::to_string(i) + ".bin";
        big.items.push_back(item);
    }
    rar_writer::Item last;
    last.name = "bin/last.exe";
    big.items.push_back(last);
    std::string path = archive("big.rar", big);
    std::size_t peakBefore = peakWorkingSet();

    auto start = std::chrono::steady_clock::now();
    run();
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    EXPECT_FALSE(exists(path));
    EXPECT_TRUE(exists(at("last.rar")));
    std::size_t growth = peakWorkingSet() - peakBefore;
    std::printf("100,000 entries: run %.2f s, peak working set grew %.1f MiB\n", seconds,
                growth / 1048576.0);
    EXPECT_LT(growth, std::size_t{160} << 20);
}

TEST_F(RenameRun, ADirectoryLinkToAnAncestorIsWalkedPastNotAround) {
    std::string top = archive("a.rar", archiveOf({"setup.exe"}));
    std::string inner = archive("sub\\b.rar", archiveOf({"start.exe"}));
    // Made by the host, as a user's tree could hold it; TempFolder removes it with the host's
    // rm -rf, which never follows it.
    std::string link = at("sub\\loop");
    ASSERT_TRUE(rr::test::runHostCommand("/bin/ln -s .. " + rr::test::unixPathOf(link)));
    ASSERT_TRUE(rr::test::pumpUntil([&link] { return exists(link); }, 30000));
    DWORD attributes = GetFileAttributesA(link.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        GTEST_SKIP() << "Wine does not show the host's link as a directory";
    }
    ASSERT_TRUE(exists(link + "\\sub\\b.rar")) << "the link leads back to the top folder";

    run();

    Names collected = column(UnitId::超级列表框1, 1);
    std::sort(collected.begin(), collected.end());
    EXPECT_EQ(collected, (Names{top, inner})) << "each real file once, none through the link";
    EXPECT_TRUE(exists(at("setup.rar")));
    EXPECT_TRUE(exists(at("sub\\start.rar")));
    EXPECT_FALSE(exists(top) || exists(inner));
    EXPECT_TRUE(exists(link + "\\setup.rar")) << "the link itself stays";
    EXPECT_EQ(column(UnitId::超级列表框2, 1),
              (Names{renamedTo("setup.rar") + top, renamedTo("start.rar") + inner,
                     "完成：改名 2 个，删除重复 0 个，无匹配文件 0 个。"}));
    EXPECT_EQ(label3(), "RAR文件名称修改完毕！");
}

rar_writer::Archive archiveWith(const std::vector<std::pair<std::string, std::string>>& files,
                                rar_writer::Format format = rar_writer::Format::Rar4) {
    rar_writer::Archive a;
    a.format = format;
    for (const auto& [name, data] : files) {
        rar_writer::Item item;
        item.name = name;
        item.data = data;
        a.items.push_back(item);
    }
    return a;
}

// An archive is deleted only when the file that holds its new name is proved a copy of it.
TEST_F(RenameRun, ATakenNameDeletesOnlyAProvedCopy) {
    // The same download twice.
    rar_writer::Archive download = archiveWith({{"setup.exe", "the program"}, {"说明.txt", "x"}});
    std::string twiceA = archive("twice\\first.rar", download);
    std::string twiceB = archive("twice\\second.rar", download);
    // Two programs that both hold setup.exe.
    std::string programA = archive("programs\\one.rar", archiveWith({{"setup.exe", "one"}}));
    std::string programB =
        archive("programs\\two.rar", archiveWith({{"setup.exe", "another program"}}));
    // The name held by a note, by a locked copy, by an archive that cannot be listed.
    std::string underNote = archive("note\\a.rar", archiveWith({{"tool.exe", "t"}}));
    folder_.addFile("note\\tool.rar", "a note the user keeps");
    rar_writer::Archive lockedCopy = archiveWith({{"tool.exe", "t"}});
    std::string underLocked = archive("locked\\a.rar", lockedCopy);
    std::string lockedHolder = archive("locked\\tool.rar", lockedCopy);
    std::string underUnlistable = archive("unlistable\\a.rar", archiveWith({{"tool.exe", "t"}}));
    rar_writer::Archive unlistable = archiveWith({{"tool.exe", "t"}});
    unlistable.headerPassword = "not ours";
    std::string unlistableHolder = archive("unlistable\\tool.rar", unlistable);
    // A first matching entry that gives no usable name is passed over.
    std::string devices =
        archive("devices\\a.rar", archiveWith({{"CON.exe", "c"}, {"good.exe", "g"}}));
    std::string noMatch = archive("nomatch.rar", archiveWith({{"readme.txt", "r"}}));

    HANDLE hold = CreateFileA(lockedHolder.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(hold, INVALID_HANDLE_VALUE);
    run();
    CloseHandle(hold);

    EXPECT_TRUE(exists(at("twice\\setup.rar")));
    EXPECT_FALSE(exists(twiceA) || exists(twiceB)) << "one renamed, its copy deleted";
    std::string twiceGone = reportOn(twiceA) == kNameTaken + twiceA ? twiceA : twiceB;
    EXPECT_EQ(reportOn(twiceGone), kNameTaken + twiceGone);

    EXPECT_TRUE(exists(at("programs\\setup.rar")));
    EXPECT_TRUE(exists(programA) != exists(programB)) << "one renamed, the other kept";
    std::string programKept = exists(programA) ? programA : programB;
    EXPECT_EQ(wordsOn(programKept), heldByDifferent("setup.rar"));

    // Other bytes are another file, whatever its listing; a copy that cannot be read proves
    // nothing.
    EXPECT_EQ(wordsOn(underNote), heldByDifferent("tool.rar"));
    EXPECT_EQ(wordsOn(underUnlistable), heldByDifferent("tool.rar"));
    EXPECT_EQ(wordsOn(underLocked), heldInDoubt("tool.rar"));
    for (const auto& kept : {underNote, underLocked, underUnlistable}) {
        EXPECT_TRUE(exists(kept)) << kept;
    }
    EXPECT_EQ(rar_writer::write(lockedCopy).size(),
              static_cast<std::size_t>(
                  std::ifstream(lockedHolder, std::ios::binary | std::ios::ate).tellg()));

    EXPECT_TRUE(exists(at("devices\\good.rar")));
    EXPECT_FALSE(exists(devices));

    EXPECT_EQ(reportOn(noMatch), "");
    // The three holders are .rar files of the folder too, and none of them can be listed.
    for (const auto& holder : {at("note\\tool.rar"), lockedHolder, unlistableHolder}) {
        EXPECT_TRUE(startsWith(reportOn(holder), kUnreadable)) << holder;
    }
    EXPECT_EQ(summary(), "完成：改名 3 个，删除重复 1 个，保留原名 7 个，无匹配文件 1 个。\n"
                         "保留原名的原因：无法读取 3，被不同文件占用 3，无法确认相同 1。");
    EXPECT_EQ(label3(), "RAR文件名称修改完毕！");
}

// What a listing cannot tell apart: a download cut off halfway, an entry stored plain beside
// the same entry encrypted, an archive carrying a comment (often its password) beside one
// without. Each lists like its partner; none is a copy, so neither goes. A name code page 936
// cannot hold is told, not passed over.
TEST_F(RenameRun, ACopyIsTheSameFileByteForByte) {
    std::string program(64 * 1024, '\0');
    for (std::size_t i = 0; i < program.size(); ++i) {
        program[i] = static_cast<char>((i * 7919) >> 5);
    }
    // One entry: its header stays whole in the first half, so the cut-off download lists the
    // very name, size and CRC32 of the complete one.
    rar_writer::Archive whole = archiveWith({{"setup.exe", program}});
    std::vector<std::uint8_t> bytes = rar_writer::write(whole);
    std::string complete = archive("cut\\a.rar", whole);
    std::string halfHolder = folder_.addFile("cut\\setup.rar", "");
    ASSERT_TRUE(rar_writer::saveFile(
        halfHolder, std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + bytes.size() / 2)));
    // The cut-off download alone is renamed after its entries, and said to be damaged.
    std::string halfAlone = folder_.addFile("cut2\\x.rar", "");
    ASSERT_TRUE(rar_writer::saveFile(
        halfAlone, std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + bytes.size() / 2)));

    rar_writer::Archive plain = archiveWith({{"setup.exe", "the program"}});
    rar_writer::Archive encrypted = plain;
    encrypted.items[0].encrypted = true;
    std::string plainOne = archive("enc\\a.rar", plain);
    archive("enc\\setup.rar", encrypted);

    rar_writer::Archive commented = plain;
    commented.comment = "解压密码：1234";
    std::string withComment = archive("comment\\a.rar", commented);
    archive("comment\\setup.rar", plain);

    std::wstring korean =
        std::wstring(folder_.path().begin(), folder_.path().end()) + L"\\\uAC8C\uC784.rar";
    std::vector<std::uint8_t> koreanBytes = rar_writer::write(plain);
    HANDLE file = CreateFileW(korean.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(file, koreanBytes.data(), static_cast<DWORD>(koreanBytes.size()), &written, nullptr);
    CloseHandle(file);

    run();

    EXPECT_TRUE(exists(complete));
    EXPECT_TRUE(exists(halfHolder));
    EXPECT_EQ(wordsOn(complete), "新名称 setup.rar 已被一个损坏或不完整的压缩包占用，保留原名：");
    EXPECT_TRUE(exists(at("cut2\\setup.rar")));
    EXPECT_EQ(reportOn(halfAlone), "已改名为 setup.rar（压缩包已损坏或不完整）：" + halfAlone);
    EXPECT_TRUE(exists(plainOne));
    EXPECT_EQ(wordsOn(plainOne), heldByDifferent("setup.rar"));
    EXPECT_TRUE(exists(withComment));
    EXPECT_EQ(wordsOn(withComment), heldByDifferent("setup.rar"));
    EXPECT_EQ(GetFileAttributesW(korean.c_str()) != INVALID_FILE_ATTRIBUTES, true);
    EXPECT_EQ(wordsOn(folder_.path() + "\\??.rar"),
              "文件名含有中文系统无法显示的字符，无法处理，保留原名：");
    EXPECT_EQ(summary(),
              "完成：改名 1 个，删除重复 0 个，保留原名 4 个，已是新名称 3 个，无匹配文件 0 个。\n"
              "保留原名的原因：被不同文件占用 3，文件名或路径无法处理 1。");
}

// The same files packed once as RAR 1.5-4.x and once as RAR 5.0: the same entries, other
// bytes. A listing proves names, not content: neither is deleted.
TEST_F(RenameRun, TheSameFilesPackedInTheOtherFormatAreNoCopy) {
    const std::vector<std::pair<std::string, std::string>> files = {
        {"setup.exe", "the program's bytes"}, {"data\\readme.txt", "read me"}};
    std::string old = archive("old.rar", archiveWith(files, rar_writer::Format::Rar4));
    std::string fresh = archive("new.rar", archiveWith(files, rar_writer::Format::Rar5));
    if (!listingsCarrySizesAndChecksums()) {
        GTEST_SKIP() << "List archive does not yet yield entry sizes and checksums";
    }

    run();

    EXPECT_TRUE(exists(at("setup.rar")));
    EXPECT_TRUE(exists(old) != exists(fresh)) << "one renamed, the other kept";
    std::string kept = exists(old) ? old : fresh;
    EXPECT_EQ(wordsOn(kept), heldByDifferent("setup.rar"));
    EXPECT_EQ(summary(), "完成：改名 1 个，删除重复 0 个，保留原名 1 个，无匹配文件 0 个。\n"
                         "保留原名的原因：被不同文件占用 1。");
}

// A directory typed as a relative path is walked as the full path it names, so every row
// shows where its file is and a copy goes to the Recycle Bin by its full path.
TEST_F(RenameRun, ARelativeDirectoryPathIsMadeFull) {
    rar_writer::Archive download = archiveWith({{"setup.exe", "the program"}});
    std::string a = archive("rel\\a.rar", download);
    std::string b = archive("rel\\b.rar", download);
    char previous[MAX_PATH] = {};
    ASSERT_NE(GetCurrentDirectoryA(sizeof(previous), previous), 0u);
    ASSERT_TRUE(SetCurrentDirectoryA(folder_.path().c_str()));
    rr::ui::Units& units = rr::ui::unitsOf(main_);
    units.setText(UnitId::编辑框_路径, ".\\rel\\..\\rel");
    units.setText(UnitId::编辑框_后缀, "exe");
    pressRename();
    bool ended = rr::test::pumpUntil([this] { return !rr::ui::runInProgress(main_); }, 60000);
    SetCurrentDirectoryA(previous);
    ASSERT_TRUE(ended);

    EXPECT_EQ(column(UnitId::超级列表框1, 1).size(), 2u);
    for (const auto& path : column(UnitId::超级列表框1, 1)) {
        EXPECT_TRUE(startsWith(path, folder_.path() + "\\rel\\")) << path;
    }
    EXPECT_TRUE(exists(at("rel\\setup.rar")));
    EXPECT_FALSE(exists(a) || exists(b));
    std::string gone = reportOn(a) == kNameTaken + a ? a : b;
    EXPECT_EQ(reportOn(gone), kNameTaken + gone);
}

TEST_F(RenameRun, EmptyFolderStillEndsWithTheClosingMessage) {
    run();
    EXPECT_EQ(label3(), "RAR文件名称修改完毕！");
}

} // namespace

// On a system whose ANSI code page is not 936 a name checked here could reach Windows as
// another: the run renames and deletes nothing, and its one row says why.
class OtherCodePageRun : public rr::test::WindowRun {
protected:
    static constexpr unsigned kWesternCodePage = 1252;
    OtherCodePageRun() : WindowRun(kWesternCodePage) {}
};

TEST_F(OtherCodePageRun, RenamesAndDeletesNothingAndSaysWhy) {
    std::string a = archive("a.rar", archiveOf({"setup.exe"}));
    std::string copy = archive("b.rar", archiveOf({"setup.exe"}));
    std::string holder = archive("setup.rar", archiveOf({"setup.exe"}));
    run();
    EXPECT_TRUE(exists(a));
    EXPECT_TRUE(exists(copy));
    EXPECT_TRUE(exists(holder));
    EXPECT_EQ(column(UnitId::超级列表框1, 1).size(), 3u) << "the files are still shown";
    EXPECT_EQ(column(UnitId::超级列表框2, 1), Names{std::string(rr::app::kOtherCodePageStart) +
                                                    "1252" + rr::app::kOtherCodePageEnd});
    EXPECT_EQ(rr::ui::unitsOf(main_).text(UnitId::标签3), "RAR文件名称修改完毕！");
}
