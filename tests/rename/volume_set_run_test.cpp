// Volume sets through the whole rename run under Wine: the real window, the real myrar.exe the
// test program carries, real volumes written by the test writer. Every case has a folder of
// its own in one tree and one run covers them all, as a user's download folder would.

#include "rename/run_texts.h"
#include "support/window_test_support.h"
#include "tests/rename/window_run.h"
#include "tests/support/rar_writer.h"
#include "ui/main_window.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

using rr::ui::UnitId;

namespace {

using Names = std::vector<std::string>;

enum class Naming { kParts1, kParts2, kOld };

// What is done to the set before the run.
enum class Fault {
    kNone,
    kMissingMiddle, // the second volume is not there
    kNameTaken,     // another file holds the second volume's new name
    kLastLocked,    // the last volume is held open, shared for reading only
};

struct SetCase {
    const char* folder;
    Naming naming;
    rar_writer::Format format;
    bool solid;
    bool headerEncrypted; // under the tool's own password
    unsigned volumes;
    unsigned matchIn; // the volume holding setup.exe, counted from 1
    Fault fault;
    // The folder's file names after the run, and the words of the set's row before the first
    // volume's path.
    Names after;
    std::string row;
};

std::string volumeName(Naming naming, const std::string& stem, unsigned number) {
    switch (naming) {
    case Naming::kParts1:
        return stem + ".part" + std::to_string(number) + ".rar";
    case Naming::kParts2:
        return stem + ".part" + (number < 10 ? "0" : "") + std::to_string(number) + ".rar";
    case Naming::kOld:
        break;
    }
    if (number == 1) {
        return stem + ".rar";
    }
    return stem + ".r" + (number < 12 ? "0" : "") + std::to_string(number - 2);
}

// Volume `number` of a set whose file "data.bin" goes on from each volume into the next, with
// `match` whole in volume `matchIn`: before the split file in the first, after it elsewhere.
rar_writer::Archive volumeOf(const SetCase& c, unsigned number, const std::string& match) {
    rar_writer::Archive a;
    a.format = c.format;
    a.solid = c.solid;
    a.volume = true;
    a.firstVolume = number == 1;
    a.volumeNumber = number - 1;
    a.moreVolumes = number < c.volumes;
    if (c.headerEncrypted) {
        a.headerPassword = "qk5913";
    }
    rar_writer::Item matching;
    matching.name = match;
    matching.data = "the program";
    rar_writer::Item piece;
    piece.name = "data.bin";
    piece.data = "piece " + std::to_string(number);
    piece.declaredSize = 1000;
    piece.splitBefore = number > 1;
    piece.splitAfter = number < c.volumes;
    if (number == c.matchIn && number == 1) {
        a.items.push_back(matching);
    }
    a.items.push_back(piece);
    if (number == c.matchIn && number > 1) {
        a.items.push_back(matching);
    }
    return a;
}

const std::string kRenamedSet = "整套分卷（共 3 卷）已改名为 ";
const std::string kKept(rr::rename::kSetKept);

std::string renamedAs(const std::string& firstName) {
    return kRenamedSet + firstName + " 等：";
}

Names sorted(Names names) {
    std::sort(names.begin(), names.end());
    return names;
}

const SetCase kCases[] = {
    {"parts1",
     Naming::kParts1,
     rar_writer::Format::Rar4,
     false,
     false,
     3,
     1,
     Fault::kNone,
     {"setup.part1.rar", "setup.part2.rar", "setup.part3.rar"},
     renamedAs("setup.part1.rar")},
    {"parts2",
     Naming::kParts2,
     rar_writer::Format::Rar4,
     false,
     false,
     3,
     1,
     Fault::kNone,
     {"setup.part01.rar", "setup.part02.rar", "setup.part03.rar"},
     renamedAs("setup.part01.rar")},
    {"old",
     Naming::kOld,
     rar_writer::Format::Rar4,
     false,
     false,
     3,
     1,
     Fault::kNone,
     {"setup.r00", "setup.r01", "setup.rar"},
     renamedAs("setup.rar")},
    {"rar5",
     Naming::kParts1,
     rar_writer::Format::Rar5,
     false,
     false,
     3,
     1,
     Fault::kNone,
     {"setup.part1.rar", "setup.part2.rar", "setup.part3.rar"},
     renamedAs("setup.part1.rar")},
    {"solid",
     Naming::kParts1,
     rar_writer::Format::Rar4,
     true,
     false,
     3,
     1,
     Fault::kNone,
     {"setup.part1.rar", "setup.part2.rar", "setup.part3.rar"},
     renamedAs("setup.part1.rar")},
    {"encrypted",
     Naming::kParts1,
     rar_writer::Format::Rar5,
     false,
     true,
     3,
     1,
     Fault::kNone,
     {"setup.part1.rar", "setup.part2.rar", "setup.part3.rar"},
     renamedAs("setup.part1.rar")},
    {"encrypted4",
     Naming::kOld,
     rar_writer::Format::Rar4,
     false,
     true,
     3,
     1,
     Fault::kNone,
     {"setup.r00", "setup.r01", "setup.rar"},
     renamedAs("setup.rar")},
    {"last",
     Naming::kParts1,
     rar_writer::Format::Rar4,
     false,
     false,
     3,
     3,
     Fault::kNone,
     {"setup.part1.rar", "setup.part2.rar", "setup.part3.rar"},
     renamedAs("setup.part1.rar")},
    {"missing",
     Naming::kParts1,
     rar_writer::Format::Rar4,
     false,
     false,
     3,
     1,
     Fault::kMissingMiddle,
     {"x.part1.rar", "x.part3.rar"},
     "分卷不全，缺少第 2 卷（x.part2.rar）" + kKept},
    {"taken",
     Naming::kParts1,
     rar_writer::Format::Rar4,
     false,
     false,
     3,
     1,
     Fault::kNameTaken,
     {"setup.part2.rar", "x.part1.rar", "x.part2.rar", "x.part3.rar"},
     "新名称 setup.part2.rar 已被另一个文件占用（内容不同）" + kKept},
    {"locked",
     Naming::kParts1,
     rar_writer::Format::Rar4,
     false,
     false,
     3,
     1,
     Fault::kLastLocked,
     {"x.part1.rar", "x.part2.rar", "x.part3.rar"},
     "整套分卷无法改名（第 3 卷 x.part3.rar 正被使用或无权限，已改回原名：x.part1.rar、"
     "x.part2.rar），保留原名："},
};

class VolumeSetRun : public rr::test::WindowRun {
protected:
    // Writes the set `stem` into `folder`; gives the first volume's path.
    std::string saveSet(const SetCase& c, const std::string& folder, const std::string& stem,
                        const std::string& match) {
        for (unsigned i = 1; i <= c.volumes; ++i) {
            archive(folder + "\\" + volumeName(c.naming, stem, i), volumeOf(c, i, match));
        }
        return at(folder + "\\" + volumeName(c.naming, stem, 1));
    }
    Names rows() { return column(UnitId::超级列表框2, 1); }
    // Every row that ends with `path`.
    Names rowsOn(const std::string& path) {
        Names found;
        for (const std::string& row : rows()) {
            if (row.size() >= path.size() &&
                row.compare(row.size() - path.size(), path.size(), path) == 0) {
                found.push_back(row);
            }
        }
        return found;
    }
    Names filesIn(const std::string& folder) {
        Names names;
        WIN32_FIND_DATAA data;
        HANDLE find = FindFirstFileA((at(folder) + "\\*").c_str(), &data);
        if (find == INVALID_HANDLE_VALUE) {
            return names;
        }
        do {
            std::string name = data.cFileName;
            if (name != "." && name != "..") {
                names.push_back(name);
            }
        } while (FindNextFileA(find, &data));
        FindClose(find);
        return sorted(names);
    }
};

TEST_F(VolumeSetRun, TheTableOfSets) {
    std::vector<std::string> firsts;
    HANDLE held = INVALID_HANDLE_VALUE;
    for (const SetCase& c : kCases) {
        const std::string stem = "x";
        firsts.push_back(saveSet(c, c.folder, stem, "setup.exe"));
        switch (c.fault) {
        case Fault::kNone:
            break;
        case Fault::kMissingMiddle:
            ASSERT_TRUE(DeleteFileA(
                at(std::string(c.folder) + "\\" + volumeName(c.naming, stem, 2)).c_str()));
            break;
        case Fault::kNameTaken:
            folder_.addFile(std::string(c.folder) + "\\" + volumeName(c.naming, "setup", 2),
                            "another download's file");
            break;
        case Fault::kLastLocked:
            held = CreateFileA(
                at(std::string(c.folder) + "\\" + volumeName(c.naming, stem, c.volumes)).c_str(),
                GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                nullptr);
            ASSERT_NE(held, INVALID_HANDLE_VALUE);
            break;
        }
    }
    // Two sets in one folder, beside single archives and a file that is no archive.
    const SetCase& plain = kCases[0];
    std::string toolSet = saveSet(plain, "mixed", "one", "tool.exe");
    std::string gameSet = saveSet(plain, "mixed", "two", "game.exe");
    rar_writer::Archive single;
    rar_writer::Item item;
    item.name = "single.exe";
    item.data = "alone";
    single.items.push_back(item);
    std::string singlePath = archive("mixed\\a.rar", single);
    folder_.addFile("mixed\\notes.txt", "hello");

    // A whole set downloaded twice: one copy takes the names, the other goes volume by volume.
    std::string copyA = saveSet(plain, "copies", "a", "setup.exe");
    std::string copyB = saveSet(plain, "copies", "b", "setup.exe");

    run();
    if (held != INVALID_HANDLE_VALUE) {
        CloseHandle(held);
    }

    for (std::size_t i = 0; i < std::size(kCases); ++i) {
        const SetCase& c = kCases[i];
        SCOPED_TRACE(c.folder);
        EXPECT_EQ(filesIn(c.folder), sorted(c.after));
        EXPECT_EQ(rowsOn(firsts[i]), Names{c.row + firsts[i]});
        for (unsigned n = 2; n <= c.volumes; ++n) {
            EXPECT_TRUE(
                rowsOn(at(std::string(c.folder) + "\\" + volumeName(c.naming, "x", n))).empty())
                << "a later volume's row is passed over";
        }
    }
    EXPECT_EQ(filesIn("mixed"),
              sorted({"game.part1.rar", "game.part2.rar", "game.part3.rar", "notes.txt",
                      "single.rar", "tool.part1.rar", "tool.part2.rar", "tool.part3.rar"}));
    EXPECT_EQ(rowsOn(toolSet), Names{renamedAs("tool.part1.rar") + toolSet});
    EXPECT_EQ(rowsOn(gameSet), Names{renamedAs("game.part1.rar") + gameSet});
    EXPECT_EQ(rowsOn(singlePath), Names{"已改名为 single.rar：" + singlePath});

    EXPECT_EQ(filesIn("copies"), sorted({"setup.part1.rar", "setup.part2.rar", "setup.part3.rar"}));
    const bool aTook = rowsOn(copyA) == Names{renamedAs("setup.part1.rar") + copyA};
    const std::string copy = aTook ? copyB : copyA;
    EXPECT_EQ(rowsOn(aTook ? copyA : copyB).size(), 1u);
    EXPECT_EQ(rowsOn(copy), Names{"文件已存在！整套分卷（共 3 卷）被删除！" + copy});

    // The file holding a set's new name is no archive, and says so in a row of its own.
    const std::string holder = at("taken\\setup.part2.rar");
    ASSERT_EQ(rowsOn(holder).size(), 1u);
    EXPECT_EQ(rowsOn(holder)[0].rfind(std::string(rr::rename::kUnreadableStart), 0), 0u);

    // Every set counts once: eight renamed here, two in the mixed folder and one of the
    // copies, the single archive; the other copy deleted; three sets kept, and the holder.
    ASSERT_FALSE(rows().empty());
    Names all = rows();
    ASSERT_GE(all.size(), 2u);
    EXPECT_EQ(all[all.size() - 2],
              "完成：改名 12 个，删除重复 1 个，保留原名 4 个，无匹配文件 0 个。");
    EXPECT_EQ(all.back(), "保留原名的原因：无法读取 1，被不同文件占用 1，分卷 1，无法改名 1。");
    EXPECT_EQ(all.size(), std::size(kCases) + 6 + 2);
}

} // namespace
