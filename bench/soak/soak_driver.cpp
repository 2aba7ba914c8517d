// The soak: one rename run of the real rarrename.exe over a tree of many thousand files of
// every kind, driven from outside as a user would, its settings pointed at the tree. While it
// runs, the tool's handles and working set are sampled every so many rows and its window is
// probed for the longest time it took to answer; afterwards every file's fate on disk is
// checked against the manifest.

#include "bench/soak/fate_check.h"
#include "bench/soak/soak_tree.h"
#include "platform/unique_handle_win.h"
#include "rename/rename_loop.h"
#include "support/bare_starts.h"
#include "support/host_path.h"
#include "support/idle_window.h"
#include "support/stopwatch.h"
#include "support/window_prober.h"
#include "tests/support/list_view_reader.h"
#include "tests/support/process_window.h"
#include "ui/main_window_layout.h"

#include <windows.h>

#include <commctrl.h>
#include <psapi.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

using bench::Clock;
using bench::msBetween;
using bench::Stall;
using rr::platform::UniqueHandle;

// Used to pick the tool's top-level window out of those belonging to its process once it has
// started.
constexpr char kMainWindowClass[] = "RarRenameMainWindow";
constexpr int kDefaultArchives = 10000;
constexpr int kDefaultSampleEvery = 1000;
// Bounds both WaitForInputIdle and the polling for the main window at start. kPollMs is also the
// step used when following the progress label.
constexpr DWORD kWindowWaitMs = 60000;
constexpr DWORD kPollMs = 20;
// A row takes one archiver start; this long without a new row means the run is stuck.
constexpr double kNoProgressLimitS = 120;
// SendMessageTimeout waits at most this long for the click to be handled; polling follows whatever
// it returns.
constexpr UINT kClickTimeoutMs = 30000;
constexpr DWORD kExitWaitMs = 30000;
// Longer mismatch lists are cut off after this many lines, followed by a count of the rest.
constexpr int kMaxMismatchesShown = 40;

// Pass limits for the RESULT lines: handles and working set gained between the baseline sample and
// the last one, and the longest probe answer time.
constexpr int kHandleGrowthGoal = 8;
constexpr double kWorkingSetGrowthGoalMiB = 4;
constexpr double kStallGoalMs = 50;
constexpr double kMiB = 1024.0 * 1024.0;

// GetWindowTextA fills at most 511 characters plus a terminator. The zeroed buffer keeps the
// result empty if the call fails.
std::string windowText(HWND window) {
    char text[512] = {};
    GetWindowTextA(window, text, sizeof(text));
    return text;
}

// The row number in "正在修改第N个文件名称。", or 0 for any other text.
int rowShown(const std::string& label) {
    // The label must be longer than the two pieces together, so at least one character lies
    // between them, and it must begin with the start piece. atoi then reads the digits after the
    // start piece and stops at the end piece: the start piece, then 37, then the end piece gives
    // 37. The end piece's own text is never compared.
    const std::string start(rr::rename::kProgressStart);
    const std::string end(rr::rename::kProgressEnd);
    if (label.size() <= start.size() + end.size() || label.compare(0, start.size(), start) != 0) {
        return 0;
    }
    return std::atoi(label.c_str() + start.size());
}

// The settings file the tool reads at start: section "配置", "路径" and "后缀".
bool writeSettings(const std::string& path, const std::string& folder) {
    // Opened in binary mode so the CRLF line ends below are written as given. fclose's result is
    // returned so that a failed final write counts as failure.
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) {
        return false;
    }
    std::fprintf(out, "[配置]\r\n路径=%s\r\n后缀=exe\r\n", folder.c_str());
    return std::fclose(out) == 0;
}

// The started tool: the owned process handle for sampling, waiting and termination, its id for
// finding the window, and the main window.
struct Tool {
    UniqueHandle process;
    DWORD id = 0;
    HWND main = nullptr;
};

// Starts the copy with `directory` as its working directory and closes the thread handle at once,
// since only the process handle is used. It then polls every kPollMs, up to kWindowWaitMs, for a
// window of the main class.
bool startTool(const std::string& exe, const std::string& directory, Tool& tool) {
    STARTUPINFOA startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info{};
    std::string commandLine = "\"" + exe + "\"";
    if (!CreateProcessA(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        directory.c_str(), &startup, &info)) {
        return false;
    }
    CloseHandle(info.hThread);
    tool.process.reset(info.hProcess);
    tool.id = info.dwProcessId;
    // The result is ignored; only the polling below decides whether start-up succeeded.
    WaitForInputIdle(info.hProcess, kWindowWaitMs);
    for (DWORD waited = 0; waited < kWindowWaitMs; waited += kPollMs) {
        tool.main = rr::test::findProcessWindow(tool.id, kMainWindowClass);
        if (tool.main != nullptr) {
            return true;
        }
        Sleep(kPollMs);
    }
    return false;
}

// One snapshot of the tool process, tagged with the row shown and the seconds since the click. The
// memory figures stay 0 if GetProcessMemoryInfo fails.
struct Sample {
    int row = 0;
    double seconds = 0;
    DWORD handles = 0;
    double workingSetMiB = 0;
    double peakWorkingSetMiB = 0;
    double pagefileMiB = 0;
};

// Wine answers GetProcessHandleCount with 0 for every process, so the handles are counted by
// trying each handle value of the tool's table: a handle duplicates only while it is open.
// Handle values are multiples of 4, allocated from the lowest free one upwards.
constexpr ULONG_PTR kHandleStep = 4;
// The scan stops at this value or after kMissesPastLast failed values in a row, whichever comes
// first. With a step of 4, starting at 4, that is at most 262143 values probed.
constexpr ULONG_PTR kHandleScanLimit = 1 << 20;
// Because handles are allocated from the lowest free value, open ones cluster low. 4096 misses in
// a row, 16384 values of handle space, are taken to mean the scan is past the last one.
constexpr int kMissesPastLast = 4096;

// Each value that duplicates into this process counts as one open handle in the tool. The copy is
// closed at once so the driver's own handle table does not grow. A hit resets the miss count, so
// gaps left by closed handles below the limit do not end the scan.
DWORD handlesByScan(HANDLE process) {
    DWORD count = 0;
    int misses = 0;
    for (ULONG_PTR value = kHandleStep; value < kHandleScanLimit && misses < kMissesPastLast;
         value += kHandleStep) {
        HANDLE copy = nullptr;
        if (DuplicateHandle(process, reinterpret_cast<HANDLE>(value), GetCurrentProcess(), &copy, 0,
                            FALSE, DUPLICATE_SAME_ACCESS)) {
            CloseHandle(copy);
            ++count;
            misses = 0;
        } else {
            ++misses;
        }
    }
    return count;
}

// A count of 0 is treated as not reported and falls back to the scan.
DWORD handleCount(HANDLE process) {
    DWORD count = 0;
    if (GetProcessHandleCount(process, &count) && count > 0) {
        return count;
    }
    return handlesByScan(process);
}

// The handle count is taken before memory is read, so the two figures come from slightly different
// moments of the same sample.
Sample sampleOf(HANDLE process, int row, double seconds) {
    Sample s;
    s.row = row;
    s.seconds = seconds;
    s.handles = handleCount(process);
    PROCESS_MEMORY_COUNTERS memory{};
    memory.cb = sizeof(memory);
    if (GetProcessMemoryInfo(process, &memory, sizeof(memory))) {
        s.workingSetMiB = static_cast<double>(memory.WorkingSetSize) / kMiB;
        s.peakWorkingSetMiB = static_cast<double>(memory.PeakWorkingSetSize) / kMiB;
        s.pagefileMiB = static_cast<double>(memory.PagefileUsage) / kMiB;
    }
    return s;
}

// What pressAndFollow gathers: completion, time, last row, periodic samples, the worst probe
// answers for the tool and for the control window, the tool's probes at or over the goal, and both
// lists read after the run.
struct RunFigures {
    bool finished = false;
    double seconds = 0;
    int lastRow = 0;
    std::vector<Sample> samples;
    std::vector<Stall> worst;
    std::vector<Stall> controlWorst;
    std::vector<Stall> slow;
    int probes = 0;
    int probesOverGoal = 0;
    LRESULT upperRows = 0;
    std::vector<std::string> lowerRows;  // column 1 of 超级列表框2
    std::vector<std::string> upperPaths; // column 1 of 超级列表框1
};

// Presses 按钮2 and follows 标签3 until the closing message, sampling the process as the rows
// go by.
RunFigures pressAndFollow(const Tool& tool, int sampleEvery) {
    HWND button = GetDlgItem(tool.main, rr::ui::controlId(rr::ui::UnitId::按钮2));
    HWND progress = GetDlgItem(tool.main, rr::ui::controlId(rr::ui::UnitId::标签3));
    RunFigures figures;
    // Shared with both probers, so every stall they record is tagged with the row in progress when
    // it happened.
    std::atomic<int> row{0};
    bench::WindowProber prober(tool.main, row);
    // An idle window of the driver's own is probed alongside the tool's window. Delays that come
    // from the machine rather than the tool therefore show in both.
    bench::IdleWindow control;
    bench::WindowProber controlProber(control.handle(), row);
    auto start = Clock::now();
    DWORD_PTR ignored = 0;
    // The clock starts before the click, so the run time includes the handling of the click
    // itself.
    SendMessageTimeoutA(button, BM_CLICK, 0, 0, SMTO_NORMAL, kClickTimeoutMs, &ignored);
    int nextSample = sampleEvery;
    auto lastChange = start;
    // The first row seen is sampled whatever its number, giving a baseline; after that, a sample
    // is taken each time the row reaches nextSample.
    bool sampledFirst = false;
    const std::string finished(rr::rename::kFinished);
    while (true) {
        std::string label = windowText(progress);
        auto now = Clock::now();
        double seconds = msBetween(start, now) / 1000;
        // The closing text ends the loop with a final sample at the last row shown, so a finished
        // run always has at least one sample.
        if (label == finished) {
            figures.finished = true;
            figures.samples.push_back(sampleOf(tool.process.get(), figures.lastRow, seconds));
            break;
        }
        int shown = rowShown(label);
        // Only a changed, positive row counts as progress. Texts other than the progress label
        // give 0, are ignored, and leave the stuck timer running.
        if (shown != figures.lastRow && shown > 0) {
            figures.lastRow = shown;
            row = shown;
            lastChange = now;
            if (!sampledFirst || shown >= nextSample) {
                figures.samples.push_back(sampleOf(tool.process.get(), shown, seconds));
                // Moves nextSample past the row reached. With sampleEvery 1000, a jump from row
                // 990 to 2050 steps it from 1000 to 2000 to 3000. The step is skipped on the first
                // sample, so nextSample stays at sampleEvery.
                while (sampledFirst && nextSample <= shown) {
                    nextSample += sampleEvery;
                }
                sampledFirst = true;
            }
        }
        // The limit counts from the last new row, or from the click if no row has appeared yet.
        // Breaking here leaves finished false, which fails the fate, stall and start-ratio RESULT
        // lines.
        if (msBetween(lastChange, now) / 1000 > kNoProgressLimitS) {
            std::fprintf(stderr, "no new row for %.0f s at row %d (label \"%s\")\n",
                         kNoProgressLimitS, figures.lastRow, label.c_str());
            break;
        }
        Sleep(kPollMs);
    }
    figures.seconds = msBetween(start, Clock::now()) / 1000;
    // The probers stop before the lists are read, so messages sent to read them are not probed as
    // part of the run.
    prober.stop();
    controlProber.stop();
    figures.worst = prober.worst();
    figures.controlWorst = controlProber.worst();
    figures.probes = prober.probes();
    // The slow probes keep their rows for printSlowByKind; their count is printed beside the total
    // number of probes.
    figures.slow = prober.atLeast(kStallGoalMs);
    figures.probesOverGoal = static_cast<int>(figures.slow.size());
    figures.upperRows =
        SendMessageA(GetDlgItem(tool.main, rr::ui::controlId(rr::ui::UnitId::超级列表框1)),
                     LVM_GETITEMCOUNT, 0, 0);
    // Column 1 of the upper list is looked up by printSlowByKind as full paths. Column 1 of the
    // lower list is what checkReports matches against expected rows.
    figures.upperPaths = rr::test::readColumn(
        tool.process.get(), GetDlgItem(tool.main, rr::ui::controlId(rr::ui::UnitId::超级列表框1)),
        1);
    figures.lowerRows = rr::test::readColumn(
        tool.process.get(), GetDlgItem(tool.main, rr::ui::controlId(rr::ui::UnitId::超级列表框2)),
        1);
    return figures;
}

// Which kinds of file the slow probes came at: a stall that follows one kind of row points at
// what the tool does for that kind.
void printSlowByKind(const RunFigures& run, const soak::Tree& tree) {
    // Keys are the root joined to each relative path, the same form printSlowByKind looks up from
    // the upper list.
    std::map<std::string, std::string> kindOf;
    for (const soak::Expected& e : tree.files) {
        kindOf[tree.root + "\\" + e.relative] = e.kind;
    }
    std::map<std::string, int> counts;
    for (const Stall& s : run.slow) {
        // Row N maps to item N-1 of the upper list. A row past the list's end, or a path not in
        // the tree, is counted under the fallback label.
        std::size_t index = static_cast<std::size_t>(s.row > 0 ? s.row - 1 : 0);
        auto kind =
            index < run.upperPaths.size() ? kindOf.find(run.upperPaths[index]) : kindOf.end();
        ++counts[kind != kindOf.end() ? kind->second : "(before the first row)"];
    }
    std::printf("slow probes by the kind of the row in progress:");
    for (const auto& [kind, n] : counts) {
        std::printf(" %s %d;", kind.c_str(), n);
    }
    std::printf("\n");
}

// Asks the tool to close as a user would. It is terminated only if it has not exited within
// kExitWaitMs, with a second bounded wait for the termination to take effect.
void closeTool(Tool& tool) {
    PostMessageA(tool.main, WM_CLOSE, 0, 0);
    if (WaitForSingleObject(tool.process.get(), kExitWaitMs) != WAIT_OBJECT_0) {
        std::printf("the tool did not end after WM_CLOSE; terminating it\n");
        TerminateProcess(tool.process.get(), 1);
        WaitForSingleObject(tool.process.get(), kExitWaitMs);
    }
}

// Prints the samples as a Markdown table, one line per sample, in the order they were taken.
void printSamples(const std::vector<Sample>& samples) {
    std::printf("\n| row | time (s) | handles | working set (MiB) | peak working set (MiB) | "
                "page file (MiB) |\n");
    std::printf("|---:|---:|---:|---:|---:|---:|\n");
    for (const Sample& s : samples) {
        std::printf("| %d | %.1f | %lu | %.2f | %.2f | %.2f |\n", s.row, s.seconds,
                    static_cast<unsigned long>(s.handles), s.workingSetMiB, s.peakWorkingSetMiB,
                    s.pagefileMiB);
    }
    std::printf("\n");
}

// Counts every file whose fate is not Untouched. This is only printed beside the actual lower-list
// count; checkReports does the checking.
int expectedLowerRows(const soak::Tree& tree) {
    return static_cast<int>(std::count_if(tree.files.begin(), tree.files.end(), [](const auto& e) {
        return e.fate != soak::Fate::Untouched;
    }));
}

// The total number of bare starts timed, half before the run and half after, and the pass limit on
// run time per .rar file over one bare start.
constexpr int kStartsBeside = 100;
constexpr double kStartRatioGoal = 0.2;

// Counts given on the command line that are below 1, or that atoi cannot parse, become 1.
struct Options {
    std::string toolExe;
    std::string out;
    // A trivial console program, whose bare starts the run's time per archive is set beside.
    std::string trivialExe;
    int archives = kDefaultArchives;
    int sampleEvery = kDefaultSampleEvery;
};

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr,
                     "usage: soak_driver RARRENAME_EXE OUT_FOLDER [ARCHIVES] [SAMPLE_EVERY] "
                     "[TRIVIAL_EXE]\n");
        return 2;
    }
    // Paths go through hostPath before use. trivialExe stays empty unless a fifth argument is
    // given, and only a non-empty one yields the start-ratio lines.
    Options options{bench::hostPath(argv[1]), bench::hostPath(argv[2]), std::string()};
    if (argc > 3) {
        options.archives = std::max(1, std::atoi(argv[3]));
    }
    if (argc > 4) {
        options.sampleEvery = std::max(1, std::atoi(argv[4]));
    }
    if (argc > 5) {
        options.trivialExe = bench::hostPath(argv[5]);
    }
    // The tool runs from its own copy in app, with the settings file written beside it and pointed
    // at the tree. A failure to create app shows up when CopyFileA fails.
    std::string app = options.out + "\\app";
    std::string exe = app + "\\rarrename.exe";
    CreateDirectoryA(app.c_str(), nullptr);
    auto madeAt = Clock::now();
    // An empty file list is taken as failure to make the tree.
    soak::Tree tree = soak::makeTree(options.out + "\\tree", options.archives);
    if (tree.files.empty()) {
        std::printf("cannot make the tree under %s\n", options.out.c_str());
        return 1;
    }
    std::printf("tree: %d .rar files, %zu files in all, made in %.1f s\n", tree.rarFiles,
                tree.files.size(), msBetween(madeAt, Clock::now()) / 1000);
    if (!soak::writeManifest(tree, options.out + "\\manifest.tsv") ||
        !CopyFileA(options.toolExe.c_str(), exe.c_str(), FALSE) ||
        !writeSettings(app + "\\peizhi.ini", tree.root)) {
        std::printf("cannot write the manifest, the tool's copy or its settings\n");
        return 1;
    }
    // Flushed so the tree lines are out before the long run when stdout is buffered.
    std::fflush(stdout);

    // Bare starts just before and just after the run, so a slow spell weighs on both.
    double startSeconds = bench::bareStarts(options.trivialExe, kStartsBeside / 2);
    Tool tool;
    if (!startTool(exe, app, tool)) {
        std::printf("the tool's window did not appear\n");
        return 1;
    }
    // The tool is closed before the second half of the bare starts, so those starts do not run
    // alongside it.
    RunFigures run = pressAndFollow(tool, options.sampleEvery);
    closeTool(tool);
    startSeconds += bench::bareStarts(options.trivialExe, kStartsBeside / 2);

    printSamples(run.samples);
    std::printf("run: %s after row %d in %.1f s (%.1f ms per row); upper list %ld rows, lower "
                "list %ld rows (expected %zu and %d)\n",
                run.finished ? "finished" : "NOT finished", run.lastRow, run.seconds,
                run.lastRow > 0 ? 1000 * run.seconds / run.lastRow : 0.0,
                static_cast<long>(run.upperRows), static_cast<long>(run.lowerRows.size()),
                tree.files.size(), expectedLowerRows(tree));
    std::printf("probes: %d, %d of them took %.0f ms or more; slowest (ms at row):", run.probes,
                run.probesOverGoal, kStallGoalMs);
    for (const Stall& s : run.worst) {
        std::printf(" %.0f@%d", s.ms, s.row);
    }
    std::printf("\ncontrol probes (a window of the driver's own), slowest:");
    for (const Stall& s : run.controlWorst) {
        std::printf(" %.0f@%d", s.ms, s.row);
    }
    std::printf("\n");
    printSlowByKind(run, tree);

    // Disk fates, lower-list rows and the upper list's row count all feed one mismatch list;
    // together with finished, it decides the fate RESULT and the exit code.
    soak::FateReport fates = soak::checkFates(tree);
    for (std::string& line : soak::checkReports(tree, run.lowerRows)) {
        fates.mismatches.push_back(std::move(line));
    }
    if (static_cast<std::size_t>(run.upperRows) != tree.files.size()) {
        fates.mismatches.push_back("the upper list holds " + std::to_string(run.upperRows) +
                                   " rows, not one per file");
    }
    int shown = 0;
    for (const std::string& line : fates.mismatches) {
        // Prints at most kMaxMismatchesShown lines; at the next one it prints the count of the
        // rest instead. For example, 45 mismatches show 40 lines and then "... and 5 more".
        if (shown++ == kMaxMismatchesShown) {
            std::printf("... and %zu more\n", fates.mismatches.size() - kMaxMismatchesShown);
            break;
        }
        std::printf("MISMATCH %s\n", line.c_str());
    }
    bool fatesRight = run.finished && fates.mismatches.empty();
    std::printf("fates on disk: %d of %zu files as expected; %zu mismatches in all (disk, lists)\n",
                fates.asExpected, tree.files.size(), fates.mismatches.size());

    // Growth is measured from the first sample at or after `sampleEvery` rows, so what the
    // first rows settle (the archiver written out, lists filled) does not count.
    const Sample* from = nullptr;
    // If no sample reaches sampleEvery, or the first one that does is the last sample itself,
    // haveGrowth is false and both growth RESULT lines fail.
    for (const Sample& s : run.samples) {
        if (s.row >= options.sampleEvery) {
            from = &s;
            break;
        }
    }
    const Sample* to = run.samples.empty() ? nullptr : &run.samples.back();
    long handleGrowth = 0;
    double setGrowth = 0;
    bool haveGrowth = from != nullptr && to != nullptr && from != to;
    if (haveGrowth) {
        handleGrowth = static_cast<long>(to->handles) - static_cast<long>(from->handles);
        setGrowth = to->workingSetMiB - from->workingSetMiB;
    }
    // The front of each worst list is read as the longest stall; an empty list gives 0.
    double stall = run.worst.empty() ? 0 : run.worst.front().ms;
    double idleStall = run.controlWorst.empty() ? 0 : run.controlWorst.front().ms;
    std::printf("RESULT|soak: files whose fate was as expected (%d .rar of %zu files)|%d "
                "mismatches|0|%s\n",
                tree.rarFiles, tree.files.size(), static_cast<int>(fates.mismatches.size()),
                fatesRight ? "pass" : "fail");
    std::printf("RESULT|soak: handle growth, row %d to the last|%+ld|<= %d|%s\n",
                from != nullptr ? from->row : options.sampleEvery, handleGrowth, kHandleGrowthGoal,
                haveGrowth && handleGrowth <= kHandleGrowthGoal ? "pass" : "fail");
    std::printf("RESULT|soak: working-set growth, row %d to the last (MiB)|%+.2f|<= %.0f|%s\n",
                from != nullptr ? from->row : options.sampleEvery, setGrowth,
                kWorkingSetGrowthGoalMiB,
                haveGrowth && setGrowth <= kWorkingSetGrowthGoalMiB ? "pass" : "fail");
    // The idle window's figure is Wine's and the machine's share of the tool's.
    std::printf("RESULT|soak: longest window stall during the run (ms)|%.0f (idle window %.0f)|< "
                "%.0f|%s\n",
                stall, idleStall, kStallGoalMs,
                run.finished && stall < kStallGoalMs ? "pass" : "fail");
    if (!options.trivialExe.empty()) {
        // Time per .rar file over time per bare start. For example, a 100 s run over 10000 .rar
        // files is 10 ms each; 100 starts in 10 s is 100 ms each; the ratio of 0.10 is within the
        // 0.2 limit.
        const double perArchiveMs = 1000 * run.seconds / tree.rarFiles;
        const double perStartMs = 1000 * startSeconds / kStartsBeside;
        const double ratio = perArchiveMs / perStartMs;
        std::printf("run %.2f ms per .rar file, bare start %.1f ms\n", perArchiveMs, perStartMs);
        std::printf("RESULT|soak: run per .rar file / bare process start|%.2f|<= %.1f|%s\n", ratio,
                    kStartRatioGoal, run.finished && ratio <= kStartRatioGoal ? "pass" : "fail");
    }
    // The exit code reflects only completion and fates; the growth, stall and start-ratio results
    // show only in the RESULT lines.
    return fatesRight ? 0 : 1;
}
