#include "platform/process_start_win.h"

#include "platform/unique_handle_win.h"

#include <windows.h>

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
    return UniqueHandle(CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &sa, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
}

// Held until this process ends, when Windows closes it and so ends every program still in it:
// a run cut short by the window's closing, or by the process being ended from outside, leaves
// no archiver running hidden. Null when no job can be had (an older system that does not nest
// jobs, with this process already in one); the time limit and the stop signal still hold.
HANDLE programsJob() {
    static const UniqueHandle job = [] {
        UniqueHandle made(CreateJobObjectA(nullptr, nullptr));
        if (!made.valid()) {
            return made;
        }
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
        limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
        if (!SetInformationJobObject(made.get(), JobObjectExtendedLimitInformation, &limits,
                                     sizeof(limits))) {
            made.reset();
        }
        return made;
    }();
    return job.get();
}

// Checking the stop signal this often keeps a closing window waiting no longer than this.
constexpr DWORD kWaitSliceMs = 100;
// An ended program lets go of its files within moments; this only bounds the wait for it.
constexpr DWORD kEndWaitMs = 5000;

ProcessRun::Outcome waitForEnd(HANDLE process, const RunLimits& limits) {
    ULONGLONG start = GetTickCount64();
    for (;;) {
        if (WaitForSingleObject(process, kWaitSliceMs) != WAIT_TIMEOUT) {
            return ProcessRun::Outcome::kEnded;
        }
        if (limits.stop != nullptr && limits.stop->load()) {
            return ProcessRun::Outcome::kStopped;
        }
        if (limits.timeLimitMs != kNoTimeLimit && GetTickCount64() - start >= limits.timeLimitMs) {
            return ProcessRun::Outcome::kTimedOut;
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
                     const std::string& outputPath, PROCESS_INFORMATION& process) {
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
    if (!createSuspended(program, commandLine, outputPath, process)) {
        return {};
    }
    UniqueHandle processHandle(process.hProcess);
    UniqueHandle threadHandle(process.hThread);
    if (HANDLE job = programsJob()) {
        AssignProcessToJobObject(job, processHandle.get());
    }
    ResumeThread(threadHandle.get());

    ProcessRun::Outcome outcome = waitForEnd(processHandle.get(), limits);
    if (outcome != ProcessRun::Outcome::kEnded) {
        TerminateProcess(processHandle.get(), ERROR_TIMEOUT);
        WaitForSingleObject(processHandle.get(), kEndWaitMs);
        return {outcome, 0};
    }
    DWORD exitCode = 0;
    GetExitCodeProcess(processHandle.get(), &exitCode);
    return {ProcessRun::Outcome::kEnded, exitCode};
}

} // namespace rr::platform
