// myrar: lists RAR archives (`v`) and writes out their comments (`cw`).
#include "myrar/listing_format/exit_codes.h"
#include "myrar/listing_format/listing_format.h"
#include "myrar/program/command_line.h"
#include "myrar/program/command_output.h"
#include "myrar/program/list_each.h"
#include "myrar/program/listing.h"
#include "myrar/program/write_comment.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>

#include <fcntl.h>
#include <io.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

const char kUsage[] = "\r\n用法: myrar v [-<开关>...] <压缩包>...\r\n"
                      "      myrar cw [-<开关>...] <压缩包> <注释文件>\r\n"
                      "\r\n命令:\r\n"
                      "  v       详细列出压缩包的内容（可一次列出多个压缩包）\r\n"
                      "  cw      把压缩包注释写入文件\r\n"
                      "\r\n开关:\r\n"
                      "  -p<密码> 设置密码\r\n"
                      "  -ve     列出分卷结束记录所说的后续分卷（有或无）\r\n"
                      "  -vb     不列出文件注释和数据流\r\n"
                      "  -vk<键> 每个压缩包列完后写一行“列出结束 <键> <退出代码>”\r\n"
                      "          （键为 16 到 64 个英文字母或数字）\r\n"
                      "  --      此后的参数都不是开关\r\n";

// Told without allocating, as memory has just run out.
const char kOutOfMemory[] = "内存不足，已停止\r\n";

#ifdef _WIN32
// Libraries loaded from here on come from the system directory alone, never from beside the
// archiver or from the current directory. SetDefaultDllDirectories came with update KB2533623
// for Windows 7; without it the current directory at least is taken out of the search, and
// the one library myrar loads itself is loaded by its full path.
void loadLibrariesFromTheSystemOnly() {
    using SetDefaultDirectories = BOOL(WINAPI*)(DWORD);
    HMODULE kernel = GetModuleHandleA("kernel32.dll");
    auto setDefault = reinterpret_cast<SetDefaultDirectories>(reinterpret_cast<void (*)()>(
        kernel != nullptr ? GetProcAddress(kernel, "SetDefaultDllDirectories") : nullptr));
    if (setDefault == nullptr || !setDefault(LOAD_LIBRARY_SEARCH_SYSTEM32)) {
        SetDllDirectoryA("");
    }
}

// Windows: "/" begins a switch too, and the raw line keeps code page 936 bytes and quotes.
const char kSwitchPrefixes[] = "-/";

std::vector<std::string> programArguments(int, char**) {
    std::vector<std::string> all = myrar::splitCommandLine(GetCommandLineA());
    if (!all.empty()) {
        all.erase(all.begin());
    }
    return all;
}

bool hasConsoleInput() {
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) != 0;
}

bool fileExists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}
#else
// Natively paths begin with "/", so only "-" begins a switch.
const char kSwitchPrefixes[] = "-";

std::vector<std::string> programArguments(int argc, char** argv) {
    return std::vector<std::string>(argv + 1, argv + argc);
}

bool hasConsoleInput() {
    return isatty(0) != 0;
}

bool fileExists(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
}
#endif

bool askOverwrite(const std::string& question) {
    if (!hasConsoleInput()) {
        return false;
    }
    std::fputs(question.c_str(), stdout);
    std::fputs(" [Y/N] ", stdout);
    std::fflush(stdout);
    char answer[64];
    if (!std::fgets(answer, sizeof answer, stdin)) {
        return false;
    }
    return answer[0] == 'y' || answer[0] == 'Y';
}

bool writeWhole(const std::string& path, const std::string& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        return false;
    }
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

void emit(const myrar::CommandOutput& output) {
    std::fwrite(output.out.data(), 1, output.out.size(), stdout);
    std::fflush(stdout);
    std::fwrite(output.err.data(), 1, output.err.size(), stderr);
    std::fflush(stderr);
}

int usage(const std::string& reason) {
    myrar::CommandOutput output;
    output.err = myrar::bannerLines();
    if (!reason.empty()) {
        output.err += "\r\n" + reason + "\r\n";
    }
    output.err += kUsage;
    emit(output);
    return myrar::kExitUsage;
}

// With MYRAR_READ_STATS set, the bytes this process read from files (Linux /proc) go to the
// error output, for the listing benchmark.
void reportReads() {
#ifndef _WIN32
    if (!std::getenv("MYRAR_READ_STATS")) {
        return;
    }
    std::FILE* io = std::fopen("/proc/self/io", "r");
    if (!io) {
        return;
    }
    char line[128];
    while (std::fgets(line, sizeof line, io)) {
        if (std::strncmp(line, "rchar:", 6) == 0) {
            std::fprintf(stderr, "myrar-read-bytes %s", line + 6);
        }
    }
    std::fclose(io);
#endif
}

} // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
    // No dialog, ever: a drive without its disk is a file that cannot be opened, and a crash
    // ends the process, which nobody would be there to answer.
    SetErrorMode(SetErrorMode(0) | SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX |
                 SEM_NOOPENFILEERRORBOX);
    loadLibrariesFromTheSystemOnly();
    // Lines carry their own CR LF.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
#endif
    myrar::Arguments args = myrar::parseArguments(programArguments(argc, argv), kSwitchPrefixes);
    if (!args.unknownSwitch.empty()) {
        return usage("未知的开关: " + args.unknownSwitch);
    }
    if (!args.endKey.empty() && !myrar::listing_format::isEndKey(args.endKey)) {
        return usage("结束标记的键不合用: " + args.endKey);
    }
    myrar::CommandOutput output;
    // Flushed piece by piece: whoever reads the output sees each archive's end as it comes.
    output.spill = [](const std::string& piece) {
        std::fwrite(piece.data(), 1, piece.size(), stdout);
        std::fflush(stdout);
    };
    const bool listing = args.command == "v" || args.command == "V";
    const bool comment = args.command == "cw" || args.command == "CW";
    if (args.command.empty() || args.archive.empty()) {
        return usage(args.command.empty() ? "" : "缺少压缩包名称");
    }
    if (!listing && !comment) {
        return usage("未知的命令: " + args.command);
    }
    int code = myrar::kExitOk;
    bool outOfMemory = false;
    try {
        if (listing) {
            myrar::ListingOptions options;
            options.volumeEnd = args.volumeEnd;
            options.extraLines = !args.bare;
            std::vector<std::string> archives{args.archive};
            archives.insert(archives.end(), args.files.begin(), args.files.end());
            code = myrar::listEach(archives, args.password, args.endKey, output, options);
        } else {
            myrar::CommentTarget target{fileExists, askOverwrite, writeWhole};
            code = myrar::writeComment(args.archive, args.files.empty() ? "" : args.files[0],
                                       args.password, target, output);
        }
    } catch (const std::bad_alloc&) {
        // Whatever asked for it, the archive holds more than this process can: said as its
        // own code, never as a crash that would read as a damaged archive.
        outOfMemory = true;
        code = myrar::kExitTooLarge;
    }
    emit(output);
    if (outOfMemory) {
        std::fputs(kOutOfMemory, stderr);
    }
    reportReads();
    return code;
}
