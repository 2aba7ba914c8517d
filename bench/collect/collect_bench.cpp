// Collection of 100,000 files in 1,000 folders through the real window, beside a bare
// FindFirstFileA/FindNextFileA walk of the same tree, in the same run. Also measures how long
// the window's thread went without handling a message while the run worked.

#include "platform/directory_lister_win.h"
#include "rename/collection.h"
#include "ui/main_window.h"
#include "ui/main_window_layout.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <deque>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kFolders = 1000;
constexpr int kFilesPerFolder = 100;
constexpr UINT kProbe = WM_APP + 77;
constexpr int kProbeEveryMs = 5;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

std::string makeTree() {
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    std::string root = std::string(temp) + "rr_bench_collect";
    std::string marker = root + "\\done.marker";
    if (GetFileAttributesA(marker.c_str()) != INVALID_FILE_ATTRIBUTES) {
        return root;
    }
    std::printf("making %d files in %d folders...\n", kFolders * kFilesPerFolder, kFolders);
    CreateDirectoryA(root.c_str(), nullptr);
    for (int d = 0; d < kFolders; ++d) {
        std::string folder = root + "\\dir" + std::to_string(d);
        CreateDirectoryA(folder.c_str(), nullptr);
        for (int f = 0; f < kFilesPerFolder; ++f) {
            std::string file = folder + "\\archive" + std::to_string(f) + ".rar";
            HANDLE h = CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
            CloseHandle(h);
        }
    }
    CloseHandle(CreateFileA(marker.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
    return root;
}

std::size_t bareWalk(const std::string& root) {
    std::size_t files = 0;
    std::deque<std::string> queue{root};
    while (!queue.empty()) {
        std::string dir = queue.front();
        queue.pop_front();
        WIN32_FIND_DATAA data;
        HANDLE find = FindFirstFileA((dir + "\\*.*").c_str(), &data);
        if (find == INVALID_HANDLE_VALUE) {
            continue;
        }
        do {
            std::string name = data.cFileName;
            if (name == "." || name == "..") {
                continue;
            }
            std::string full = dir + "\\" + name;
            if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                queue.push_back(full);
            } else {
                ++files;
            }
        } while (FindNextFileA(find, &data));
        FindClose(find);
    }
    return files;
}

struct RunFigures {
    double seconds = 0;
    double longestStallMs = 0;
    int rows = 0;
};

// One press of 按钮2 on `main`, pumping messages until the run has finished. A prober posts a
// stamped message every few milliseconds; the longest wait for one is the longest stall.
RunFigures pressAndWait(HWND main) {
    DWORD uiThread = GetCurrentThreadId();
    std::atomic<bool> probing{true};
    std::thread prober([&] {
        while (probing) {
            auto sent = Clock::now().time_since_epoch().count();
            PostThreadMessageA(uiThread, kProbe, 0, static_cast<LPARAM>(sent));
            Sleep(kProbeEveryMs);
        }
    });
    RunFigures figures;
    auto start = Clock::now();
    PostMessageA(GetDlgItem(main, rr::ui::controlId(rr::ui::UnitId::按钮2)), BM_CLICK, 0, 0);
    bool started = false;
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        if (message.message == kProbe && message.hwnd == nullptr) {
            auto sent = Clock::time_point(Clock::duration(message.lParam));
            if (sent < start) {
                continue; // left in the queue by the previous round's prober
            }
            double ms = std::chrono::duration<double, std::milli>(Clock::now() - sent).count();
            figures.longestStallMs = std::max(figures.longestStallMs, ms);
            started = started || rr::ui::runInProgress(main);
            if (started && !rr::ui::runInProgress(main)) {
                break;
            }
            continue;
        }
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    figures.seconds = secondsSince(start);
    probing = false;
    prober.join();
    figures.rows = rr::ui::unitsOf(main).rowCount(rr::ui::UnitId::超级列表框1);
    return figures;
}

} // namespace

int main() {
    std::string root = makeTree();

    // Collection alone, on a thread of its own as in a real run: the tree's files are named
    // .rar but are no archives, and listing 100,000 of them is the rename benchmark's business.
    rr::platform::WindowsDirectoryLister lister;
    std::thread collector;
    rr::ui::MainWindowHandlers handlers;
    handlers.onRenamePressed = [&](rr::ui::Units& units, rr::ui::RunRequest request) {
        if (collector.joinable()) {
            collector.join();
        }
        collector = std::thread([&units, &lister, request = std::move(request)] {
            rr::rename::collectArchives(units, lister, request.stopRequested.get());
            request.finished();
        });
    };
    HWND main = rr::ui::createMainWindow(GetModuleHandleA(nullptr), std::move(handlers));
    if (main == nullptr) {
        std::printf("cannot create the main window\n");
        return 1;
    }
    rr::ui::unitsOf(main).setText(rr::ui::UnitId::编辑框_路径, root);

    // Rounds alternate the two, and the best of each counts, so a busy moment of the machine
    // favours neither side.
    constexpr int kRounds = 3;
    std::size_t bareFiles = 0;
    double bareSeconds = 1e9;
    RunFigures best;
    best.seconds = 1e9;
    double longestStallMs = 0;
    for (int round = 0; round < kRounds; ++round) {
        auto bareStart = Clock::now();
        bareFiles = bareWalk(root);
        bareSeconds = std::min(bareSeconds, secondsSince(bareStart));
        RunFigures run = pressAndWait(main);
        std::printf("round %d: bare %.3f s, run %.3f s, longest stall %.1f ms\n", round + 1,
                    secondsSince(bareStart) - run.seconds, run.seconds, run.longestStallMs);
        longestStallMs = std::max(longestStallMs, run.longestStallMs);
        if (run.seconds < best.seconds) {
            best = run;
        }
    }
    if (collector.joinable()) {
        collector.join();
    }
    DestroyWindow(main);

    double ratio = best.seconds / bareSeconds;
    std::printf("files: bare walk %zu, window rows %d\n", bareFiles, best.rows);
    std::printf("bare FindFirstFileA walk (best of %d): %.3f s\n", kRounds, bareSeconds);
    std::printf("press to button enabled (best of %d):  %.3f s\n", kRounds, best.seconds);
    std::printf("ratio: %.2f (goal <= 1.5)\n", ratio);
    std::printf("longest stall of the window thread over all runs: %.1f ms (goal < 100)\n",
                longestStallMs);
    // Lines bench/all gathers into its table: figure, measured, goal, pass or fail.
    std::printf("RESULT|collect: run / bare walk, 100,000 files|%.2f|<= 1.5|%s\n", ratio,
                ratio <= 1.5 ? "pass" : "fail");
    std::printf("RESULT|collect: longest window stall (ms)|%.1f|< 100|%s\n", longestStallMs,
                longestStallMs < 100 ? "pass" : "fail");
    return 0;
}
