// A stand-in for myrar that shows what reached it. It splits its raw command line as the
// archiver does (spaces and tabs separate, double quotes group and are dropped) and answers
// "v" with a listing of each archive named, in turn: its archive line names the archive, its
// entries are the command and the password switch as they arrived, and with -vk<key> each
// listing is closed by its end line, as myrar closes it. For an archive named
// "huge-listing..." it writes some 70 MiB. For one named "fake-exit-<n>..." it writes only its
// banner and an end line with code n, and the run ends with code n; for one named
// "fake-hang..." it holds the archive open, shared with no one, and never ends; for
// "fake-crash..." it crashes there. For "fake-hog...", "fake-spawn..." and "fake-job..." it
// commits 1 GiB, starts a copy of itself, or reports its job: its exit code tells what the
// limits of its job refused. "cw" writes the archive argument into the comment file (nothing
// when the archive's name holds "nocomment").

#include "myrar/listing_format/listing_format.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::vector<std::string> splitArguments(const char* line) {
    std::vector<std::string> args;
    std::string current;
    bool quoted = false;
    bool inArgument = false;
    for (const char* p = line; *p != '\0'; ++p) {
        if (*p == '"') {
            quoted = !quoted;
            inArgument = true;
        } else if ((*p == ' ' || *p == '\t') && !quoted) {
            if (inArgument) {
                args.push_back(current);
            }
            current.clear();
            inArgument = false;
        } else {
            current += *p;
            inArgument = true;
        }
    }
    if (inArgument) {
        args.push_back(current);
    }
    return args;
}

void printLine(const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fwrite("\r\n", 1, 2, stdout);
}

constexpr char kExitMarker[] = "fake-exit-";
constexpr char kHangMarker[] = "fake-hang";
constexpr char kHogMarker[] = "fake-hog";
constexpr char kSpawnMarker[] = "fake-spawn";
constexpr char kCrashMarker[] = "fake-crash";
constexpr char kJobMarker[] = "fake-job";

// What the limits of its job let it do: exit codes telling what was refused.
constexpr int kAllGranted = 0;
constexpr int kMemoryRefused = 10;
constexpr int kStartRefused = 11;

// Commits up to 1 GiB in 64 MiB pieces, kept till the end.
int hog() {
    constexpr SIZE_T kPiece = SIZE_T{64} << 20;
    for (int i = 0; i < 16; ++i) {
        if (VirtualAlloc(nullptr, kPiece, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE) == nullptr) {
            return kMemoryRefused;
        }
    }
    return kAllGranted;
}

// Starts another copy of itself, which ends at once for want of arguments.
int spawn() {
    char self[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    std::string line = std::string("\"") + self + "\"";
    STARTUPINFOA startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION child{};
    if (!CreateProcessA(self, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &child)) {
        return kStartRefused;
    }
    WaitForSingleObject(child.hProcess, 5000);
    CloseHandle(child.hProcess);
    CloseHandle(child.hThread);
    return kAllGranted;
}

// The limits of the job it runs in, as bits of its exit code: kill on close, one process,
// the memory limit (with its size in MiB above), die on an unhandled exception.
int jobLimits() {
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION info{};
    if (!QueryInformationJobObject(nullptr, JobObjectExtendedLimitInformation, &info, sizeof(info),
                                   nullptr)) {
        return 0;
    }
    const DWORD flags = info.BasicLimitInformation.LimitFlags;
    int bits = 0;
    bits |= (flags & JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE) ? 1 : 0;
    bits |= (flags & JOB_OBJECT_LIMIT_ACTIVE_PROCESS) &&
                    info.BasicLimitInformation.ActiveProcessLimit == 1
                ? 2
                : 0;
    bits |= (flags & JOB_OBJECT_LIMIT_PROCESS_MEMORY) ? 4 : 0;
    bits |= (flags & JOB_OBJECT_LIMIT_DIE_ON_UNHANDLED_EXCEPTION) ? 8 : 0;
    return bits | static_cast<int>(info.ProcessMemoryLimit >> 20) << 4;
}

[[noreturn]] void crash() {
    volatile int* nowhere = nullptr;
    *nowhere = 1;
    std::abort();
}

[[noreturn]] void hangOn(const std::string& archive) {
    // Never closed: the archive stays locked for as long as this process lives. The test's own
    // probe for that lock opens the archive for a moment too; met there, this tries again.
    while (CreateFileA(archive.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr) == INVALID_HANDLE_VALUE &&
           GetLastError() == ERROR_SHARING_VIOLATION) {
        Sleep(10);
    }
    for (;;) {
        Sleep(INFINITE);
    }
}

// The listing of one archive; returns its exit code, or never returns.
int listOne(const std::string& archive, const std::string& passwordSwitch) {
    const std::string separator(79, '-');
    if (archive.find(kHangMarker) != std::string::npos) {
        hangOn(archive);
    }
    if (archive.find(kCrashMarker) != std::string::npos) {
        crash();
    }
    printLine("");
    printLine("fake archiver");
    printLine("for tests");
    printLine("");
    if (std::size_t at = archive.find(kExitMarker); at != std::string::npos) {
        return std::atoi(archive.c_str() + at + sizeof(kExitMarker) - 1);
    }
    printLine("压缩包 " + archive);
    printLine("");
    printLine("路径名称/注释");
    printLine("                  大小     压缩  比率  日期   时间     属性      CRC   方法版本");
    printLine(separator);
    std::vector<std::string> entries = {"v", passwordSwitch};
    if (archive.find("huge-listing") != std::string::npos) {
        // Well past what the tool reads of a listing, in few lines.
        constexpr int kHugeEntries = 8000;
        constexpr std::size_t kHugeNameLength = 9000;
        for (int i = 0; i < kHugeEntries; ++i) {
            entries.push_back(std::string(kHugeNameLength, 'x') + std::to_string(i) + ".exe");
        }
    }
    for (const auto& entry : entries) {
        printLine(" " + entry);
        printLine("                     1        1 100% 01-01-20 00:00  .....A.   00000000 m0 "
                  " 2.9");
    }
    printLine(separator);
    std::string count = std::to_string(entries.size());
    printLine(std::string(count.size() < 5 ? 5 - count.size() : 0, ' ') + count +
              "                3        3 100%");
    return 0;
}

int listing(const std::vector<std::string>& archives, const std::string& passwordSwitch,
            const std::string& endKey) {
    // One archive only: what its job lets it do.
    const std::string& first = archives.front();
    if (first.find(kHogMarker) != std::string::npos) {
        return hog();
    }
    if (first.find(kSpawnMarker) != std::string::npos) {
        return spawn();
    }
    if (first.find(kJobMarker) != std::string::npos) {
        return jobLimits();
    }
    int runCode = 0;
    for (const std::string& archive : archives) {
        const int code = listOne(archive, passwordSwitch);
        if (!endKey.empty()) {
            namespace format = myrar::listing_format;
            std::fputs((format::endLineOpening(endKey) + std::to_string(code) +
                        std::string(format::kLineEnd))
                           .c_str(),
                       stdout);
        }
        std::fflush(stdout);
        if (runCode == 0) {
            runCode = code;
        }
    }
    return runCode;
}

int comment(const std::vector<std::string>& args) {
    if (args.size() >= 3 && args[2].find(kHangMarker) != std::string::npos) {
        hangOn(args[2]);
    }
    if (args.size() < 4 || args[2].find("nocomment") != std::string::npos) {
        return 0;
    }
    FILE* out = std::fopen(args[3].c_str(), "wb");
    if (out == nullptr) {
        return 2;
    }
    std::fwrite(args[2].data(), 1, args[2].size(), out);
    std::fclose(out);
    return 0;
}

} // namespace

int main() {
    // Line ends are written as given, CR LF, not widened again by the runtime.
    _setmode(_fileno(stdout), _O_BINARY);
    std::vector<std::string> args = splitArguments(GetCommandLineA());
    if (args.size() < 3) {
        return 1;
    }
    // args: program, command, switches and names in the order given.
    std::vector<std::string> names;
    std::string command;
    std::string passwordSwitch;
    std::string endKey;
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (command.empty() && args[i][0] != '-') {
            command = args[i];
        } else if (args[i] == "-ve" || args[i] == "-vb") {
            // Its listings are of no volume and hold no extra lines: neither switch applies.
            continue;
        } else if (args[i].rfind("-vk", 0) == 0) {
            endKey = args[i].substr(3);
        } else if (args[i].rfind("-p", 0) == 0) {
            passwordSwitch = args[i];
        } else {
            names.push_back(args[i]);
        }
    }
    if (command == "v" && !names.empty()) {
        return listing(names, passwordSwitch, endKey);
    }
    // The archive, then the comment file.
    if (command == "cw" && names.size() >= 2) {
        return comment({command, "", names[0], names[1]});
    }
    return 1;
}
