// The Windows myrar.exe, started as the tool starts it, prints the golden listings byte for
// byte: code page 936 names through the Windows converters, CR LF line ends, no console
// translation.
#include "myrar/listing_format/listing_format.h"
#include "tests/support/archive_fixtures.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <sstream>
#include <vector>

namespace {

// Build paths are Unix paths; Wine shows the Unix root as drive Z:.
std::string windowsPath(std::string p) {
    for (char& c : p) {
        if (c == '/') {
            c = '\\';
        }
    }
    return p.size() > 1 && p[0] == '\\' ? "Z:" + p : p;
}

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

struct ProcessRun {
    DWORD exitCode = 0;
    std::string out;
};

// Runs a command line in dir with standard output on a pipe.
bool run(const std::string& commandLine, const std::string& dir, ProcessRun& result) {
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &sa, 0)) {
        return false;
    }
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOA si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdOutput = writeEnd;
    si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    PROCESS_INFORMATION pi{};
    std::string line = commandLine;
    BOOL started = CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                  dir.c_str(), &si, &pi);
    CloseHandle(writeEnd);
    if (!started) {
        CloseHandle(readEnd);
        return false;
    }
    char buf[4096];
    DWORD got = 0;
    while (ReadFile(readEnd, buf, sizeof buf, &got, nullptr) && got > 0) {
        result.out.append(buf, got);
    }
    WaitForSingleObject(pi.hProcess, INFINITE);
    GetExitCodeProcess(pi.hProcess, &result.exitCode);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    CloseHandle(readEnd);
    return true;
}

TEST(MyrarExe, PrintsTheGoldenListings) {
    const std::string exe = windowsPath(std::string(RR_BINARY_DIR) + "/myrar.exe");
    const std::string golden =
        windowsPath(std::string(RR_SOURCE_ROOT) + "/tests/myrar/program/golden/");
    fixtures::TempDir dir;
    for (const fixtures::GoldenCase& c : fixtures::goldenCases()) {
        SCOPED_TRACE(c.archiveName);
        std::string path = dir.save(c.archiveName, c.archive);
        std::string folder = path.substr(0, path.find_last_of("\\/"));
        ProcessRun r;
        ASSERT_TRUE(
            run(exe + " v -p\"" + fixtures::kToolPassword + "\" " + c.archiveName, folder, r));
        EXPECT_EQ(r.exitCode, 0u);
        EXPECT_EQ(r.out, readAll(golden + c.archiveName + ".txt"));
    }
}

TEST(MyrarExe, UnknownSwitchAndCommandExitWithTheUsageCode) {
    const std::string exe = windowsPath(std::string(RR_BINARY_DIR) + "/myrar.exe");
    fixtures::TempDir dir;
    std::string path = dir.save("a.rar", fixtures::sfxRar5());
    std::string folder = path.substr(0, path.find_last_of("\\/"));
    for (const char* args : {" /x a.rar", " x a.rar", ""}) {
        ProcessRun r;
        ASSERT_TRUE(run(exe + args, folder, r));
        EXPECT_EQ(r.exitCode, 5u) << args;
    }
}

// myrar.exe runs from the temporary directory, where anyone may have left files: it imports
// only libraries Windows always takes from the system directory, and carries a manifest, so no
// myrar.exe.local beside it redirects a load.
TEST(MyrarExe, LoadsNothingFromBesideItself) {
    const std::string exe = windowsPath(std::string(RR_BINARY_DIR) + "/myrar.exe");
    HMODULE image = LoadLibraryExA(exe.c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES);
    ASSERT_NE(image, nullptr);
    const char* base = reinterpret_cast<const char*>(image);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports =
        nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    std::vector<std::string> names;
    for (const auto* d =
             reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
         d->Name != 0; ++d) {
        std::string name = base + d->Name;
        for (char& c : name) {
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        names.push_back(name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"kernel32.dll", "msvcrt.dll"}));

    HRSRC manifest = FindResourceA(image, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24));
    ASSERT_NE(manifest, nullptr) << "no manifest";
    const char* text = static_cast<const char*>(LockResource(LoadResource(image, manifest)));
    const std::string manifestText(text, SizeofResource(image, manifest));
    EXPECT_NE(manifestText.find("asInvoker"), std::string::npos);
    FreeLibrary(image);
}

// What the address space of the release build could not hold before: a small archive whose
// comments expand past the listing's cap. The exe stops there with its own exit code, its
// memory never near the listing's size; listed as the tool lists it, the archive is small.
TEST(MyrarExe, ExpandingCommentsStopAtTheCapWithTheirOwnExitCode) {
    const std::string exe = windowsPath(std::string(RR_BINARY_DIR) + "/myrar.exe");
    fixtures::TempDir dir;
    std::string path = dir.save("expanding.rar", fixtures::expandingComments(600));
    std::string folder = path.substr(0, path.find_last_of("\\/"));
    ProcessRun whole;
    ASSERT_TRUE(run(exe + " v expanding.rar", folder, whole));
    EXPECT_EQ(whole.exitCode, 8u);
    EXPECT_LE(whole.out.size(), myrar::listing_format::kMaxListingBytes);
    EXPECT_GT(whole.out.size(), myrar::listing_format::kMaxListingBytes / 2);

    ProcessRun bare;
    ASSERT_TRUE(run(exe + " v -vb expanding.rar", folder, bare));
    EXPECT_EQ(bare.exitCode, 0u);
    EXPECT_LT(bare.out.size(), 600u * 100);
}

} // namespace
