/*
 * Lists this process's threads and reads the CPU time a thread has used, by two routes: the
 * schedstat files under /proc and the Windows thread calls. ThreadCpuNs tries the kernel route
 * first and turns to GetThreadTimes when that gives -1. The /proc path needs the Linux process id,
 * so it is built from a direct system call, once per process.
 */
#include "bench/thread_cpu.hpp"

#include <windows.h>
// After windows.h, which it needs.
#include <tlhelp32.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace bench {
namespace {

// The Linux system calls getpid and gettid. Under Wine, files are opened by the wine server,
// so /proc/self would name the server: the process asks the kernel directly who it is.
long LinuxSyscall(long number) {
    long result;
    asm volatile("int $0x80" : "=a"(result) : "a"(number) : "memory");
    return result;
}
// These numbers belong to the 32-bit x86 table, which int $0x80 uses; the 64-bit table numbers its
// calls differently.
constexpr long kLinuxGetPid = 20;
constexpr long kLinuxGetTid = 224;

// This process's threads in /proc, through Wine's drive Z: for the Unix root.
std::string OwnTasks() {
    static const std::string tasks =
        "Z:\\proc\\" + std::to_string(LinuxSyscall(kLinuxGetPid)) + "\\task\\";
    return tasks;
}

bool ReadSmallFile(const std::string& path, char* buffer, DWORD size) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD got = 0;
    // One byte is kept back for the terminator, so a longer file is cut at size - 1 bytes.
    const BOOL read = ReadFile(file, buffer, size - 1, &got, nullptr);
    CloseHandle(file);
    if (!read || got == 0) return false;
    buffer[got] = '\0';
    return true;
}

}  // namespace

std::vector<long> KernelThreadIds() {
    std::vector<long> ids;
    WIN32_FIND_DATAA entry;
    HANDLE search = FindFirstFileA((OwnTasks() + "*").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) return ids;
    do {
        const long id = std::strtol(entry.cFileName, nullptr, 10);
        // The entries "." and ".." parse as 0 and drop out here.
        if (id > 0) ids.push_back(id);
    } while (FindNextFileA(search, &entry));
    FindClose(search);
    return ids;
}

std::vector<unsigned long> WindowsThreadIds() {
    std::vector<unsigned long> ids;
    // This flag takes in the threads of the whole system, whatever process id is passed, hence the
    // owner test in the loop.
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return ids;
    THREADENTRY32 entry;
    // Thread32First fails unless the size is set beforehand.
    entry.dwSize = sizeof entry;
    const DWORD self = GetCurrentProcessId();
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
        if (entry.th32OwnerProcessID == self) ids.push_back(entry.th32ThreadID);
    }
    CloseHandle(snapshot);
    return ids;
}

std::int64_t KernelThreadCpuNs(long kernelId) {
    if (kernelId <= 0) return -1;
    char text[128];
    if (!ReadSmallFile(OwnTasks() + std::to_string(kernelId) + "\\schedstat", text, sizeof text)) {
        return -1;
    }
    // The run time is the first field; parsing stops at the space after it.
    return std::strtoll(text, nullptr, 10);
}

std::int64_t WindowsThreadCpuNs(unsigned long windowsId) {
    HANDLE thread = OpenThread(THREAD_QUERY_INFORMATION, FALSE, windowsId);
    if (thread == nullptr) return -1;
    FILETIME created, exited, kernel, user;
    const BOOL got = GetThreadTimes(thread, &created, &exited, &kernel, &user);
    CloseHandle(thread);
    if (!got) return -1;
    const auto ticks = [](const FILETIME& time) {
        // Widened before the shift, which would otherwise lose the high half.
        return (static_cast<std::int64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    };
    // FILETIME counts units of 100 ns: 3 kernel and 2 user units make 500 ns.
    return (ticks(kernel) + ticks(user)) * 100;
}

long CurrentKernelThreadId() {
    return LinuxSyscall(kLinuxGetTid);
}

std::int64_t ThreadCpuNs(const ThreadRef& thread, bool* fromKernel) {
    const std::int64_t kernel = KernelThreadCpuNs(thread.kernelId);
    *fromKernel = kernel >= 0;
    // Zero is a valid reading, so only a negative one falls back.
    return kernel >= 0 ? kernel : WindowsThreadCpuNs(thread.windowsId);
}

}  // namespace bench
