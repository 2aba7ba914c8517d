#include "platform/process_start_win.h"

#include "platform/unique_handle_win.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <vector>

namespace rr::platform {

namespace {

constexpr char kNullDevice[] = "NUL";

SECURITY_ATTRIBUTES inheritable() {
    SECURITY_ATTRIBUTES sa{};
    sa.nLength = sizeof(sa);
    sa.bInheritHandle = TRUE;
    return sa;
}

UniqueHandle openNullDevice() {
    SECURITY_ATTRIBUTES sa = inheritable();
    return UniqueHandle(CreateFileA(kNullDevice, GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, &sa, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
}

UniqueHandle createOutput(const std::string& path) {
    SECURITY_ATTRIBUTES sa = inheritable();
    // Read attributes too: the handle kept here asks the output's size as the program writes.
    return UniqueHandle(CreateFileA(path.c_str(), GENERIC_WRITE | FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ, &sa, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                                    nullptr));
}

// A handle on the same output that no program inherits, good only for asking its size.
UniqueHandle uninherited(HANDLE output) {
    HANDLE copy = nullptr;
    if (!DuplicateHandle(GetCurrentProcess(), output, GetCurrentProcess(), &copy,
                         FILE_READ_ATTRIBUTES, FALSE, 0)) {
        return UniqueHandle();
    }
    return UniqueHandle(copy);
}

// The output's size now; its last known size when it cannot be had.
LONGLONG outputSize(HANDLE output, LONGLONG known) {
    LARGE_INTEGER size{};
    return output != nullptr && GetFileSizeEx(output, &size) ? size.QuadPart : known;
}

// A job of the program's own: held while it runs, and closed, ending whatever is left in it,
// when it has ended; Windows closes it too when this process ends, however it ends, so a run
// cut short by the window's closing or by the process being ended from outside leaves no
// program running hidden. Invalid when no job can be had.
UniqueHandle jobFor(const RunLimits& limits) {
    UniqueHandle job(CreateJobObjectA(nullptr, nullptr));
    if (!job.valid()) {
        return job;
    }
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION info{};
    info.BasicLimitInformation.LimitFlags =
        JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE | JOB_OBJECT_LIMIT_ACTIVE_PROCESS |
        JOB_OBJECT_LIMIT_PROCESS_MEMORY | JOB_OBJECT_LIMIT_DIE_ON_UNHANDLED_EXCEPTION;
    info.BasicLimitInformation.ActiveProcessLimit = 1;
    info.ProcessMemoryLimit = limits.memoryLimitBytes;
    if (!SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &info,
                                 sizeof(info))) {
        job.reset();
    }
    return job;
}

// Checking the stop signal this often keeps a closing window waiting no longer than this.
constexpr DWORD kWaitSliceMs = 100;
// The output's growth is seen at most a slice late, so a slice is kept to this part of the
// quiet limit: it ends a program at most that much after its output last grew.
constexpr DWORD kSlicesPerQuietLimit = 50;
// An ended program lets go of its files within moments; this only bounds the wait for it.
constexpr DWORD kEndWaitMs = 5000;

// How long until `limitMs` has passed since `since`; 0 once it has.
DWORD leftOf(std::uint32_t limitMs, ULONGLONG since, ULONGLONG now) {
    if (limitMs == kNoTimeLimit) {
        return INFINITE;
    }
    const ULONGLONG passed = now - since;
    return passed >= limitMs ? 0 : static_cast<DWORD>(limitMs - passed);
}

ProcessRun::Outcome waitForEnd(HANDLE process, HANDLE output, const RunLimits& limits) {
    const ULONGLONG start = GetTickCount64();
    ULONGLONG grown = start;
    LONGLONG size = 0;
    for (;;) {
        const ULONGLONG now = GetTickCount64();
        if (limits.quietLimitMs != kNoTimeLimit) {
            if (const LONGLONG nowSize = outputSize(output, size); nowSize != size) {
                size = nowSize;
                grown = now;
            }
        }
        // Woken at whichever limit comes first, and at least each slice for the stop signal.
        const DWORD slice =
            limits.quietLimitMs == kNoTimeLimit
                ? kWaitSliceMs
                : std::min<DWORD>(kWaitSliceMs,
                                  std::max<DWORD>(limits.quietLimitMs / kSlicesPerQuietLimit, 1));
        const DWORD wait = std::min({slice, leftOf(limits.timeLimitMs, start, now),
                                     leftOf(limits.quietLimitMs, grown, now)});
        const DWORD waited = WaitForSingleObject(process, wait);
        if (waited == WAIT_OBJECT_0) {
            return ProcessRun::Outcome::kEnded;
        }
        if (waited != WAIT_TIMEOUT) {
            // Nothing tells whether it ended or what it left: it is ended, and counts as lost.
            return ProcessRun::Outcome::kLost;
        }
        if (limits.stop != nullptr && limits.stop->load()) {
            return ProcessRun::Outcome::kStopped;
        }
        const ULONGLONG after = GetTickCount64();
        if (leftOf(limits.timeLimitMs, start, after) == 0) {
            return ProcessRun::Outcome::kTimedOut;
        }
        if (leftOf(limits.quietLimitMs, grown, after) == 0 && outputSize(output, size) == size) {
            return ProcessRun::Outcome::kStalled;
        }
    }
}

// A program inherits every inheritable handle open in this process as it is created, not only
// those handed to it: one created meanwhile from another thread would hold this program's
// output open. So the inheritable handles live only while their own program is created, one
// program at a time.
std::mutex& creationLock() {
    static std::mutex lock;
    return lock;
}

// The program created suspended, with `outputPath` (or NUL) as its output; false when the
// output cannot be made or the program does not start, leaving no output file behind.
bool createSuspended(const std::string& program, const std::string& commandLine,
                     const std::string& outputPath, PROCESS_INFORMATION& process,
                     UniqueHandle& watchedOutput) {
    std::lock_guard<std::mutex> creating(creationLock());
    UniqueHandle nullDevice = openNullDevice();
    if (!nullDevice.valid()) {
        return false;
    }
    UniqueHandle output;
    if (!outputPath.empty()) {
        output = createOutput(outputPath);
        if (!output.valid()) {
            return false;
        }
        watchedOutput = uninherited(output.get());
    }

    STARTUPINFOA startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_HIDE;
    startup.hStdInput = nullDevice.get();
    startup.hStdOutput = output.valid() ? output.get() : nullDevice.get();
    startup.hStdError = nullDevice.get();

    // CreateProcessA may write into its command line buffer.
    std::vector<char> line(commandLine.begin(), commandLine.end());
    line.push_back('\0');
    // Suspended until it is in the job, so not one instruction of it runs outside.
    if (!CreateProcessA(program.c_str(), line.data(), nullptr, nullptr, TRUE,
                        DETACHED_PROCESS | CREATE_SUSPENDED, nullptr, nullptr, &startup,
                        &process)) {
        // Leave no empty output behind that could pass for the program's.
        if (output.valid()) {
            output.reset();
            watchedOutput.reset();
            DeleteFileA(outputPath.c_str());
        }
        return false;
    }
    return true;
}

} // namespace

ProcessRun runAndWait(const std::string& program, const std::string& commandLine,
                      const std::string& outputPath, const RunLimits& limits) {
    PROCESS_INFORMATION process{};
    UniqueHandle output;
    if (!createSuspended(program, commandLine, outputPath, process, output)) {
        return {};
    }
    UniqueHandle processHandle(process.hProcess);
    UniqueHandle threadHandle(process.hThread);
    // A system that cannot nest jobs (Windows 7, with this process already in one) runs the
    // program without its limits; its time limit and the stop signal still hold, and myrar
    // bounds its own output and memory.
    UniqueHandle job = jobFor(limits);
    if (job.valid() && !AssignProcessToJobObject(job.get(), processHandle.get())) {
        job.reset();
    }
    ResumeThread(threadHandle.get());

    ProcessRun::Outcome outcome = waitForEnd(processHandle.get(), output.get(), limits);
    DWORD exitCode = 0;
    if (outcome == ProcessRun::Outcome::kEnded &&
        !GetExitCodeProcess(processHandle.get(), &exitCode)) {
        outcome = ProcessRun::Outcome::kLost;
    }
    if (outcome != ProcessRun::Outcome::kEnded) {
        TerminateProcess(processHandle.get(), ERROR_TIMEOUT);
        WaitForSingleObject(processHandle.get(), kEndWaitMs);
        return {outcome, 0};
    }
    return {ProcessRun::Outcome::kEnded, exitCode};
}

} // namespace rr::platform
