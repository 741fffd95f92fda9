/*
 * Diverts WriteFile inside this process so that chosen files run out of room at a set size.
 * FillDisk builds a trampoline that still reaches the real function, publishes it together with
 * the option, and then writes a jump over the function's first five bytes. Calls then arrive in
 * FullDiskWriteFile, which passes them through unless the frame window, the file's name and the
 * file position together show that the write would overrun. The option is kept by pointer, so the
 * caller's DiskFull must outlive every later write.
 */
#include "simhost/disk_full.hpp"

#include <windows.h>

#include <cstdint>
#include <cstring>

#include "simhost/host_space.hpp"
#include "simhost/host_state.hpp"
#include "simhost/report.hpp"

namespace simhost {
namespace {

using WriteFileFn = BOOL(WINAPI*)(HANDLE, LPCVOID, DWORD, LPDWORD, LPOVERLAPPED);

// The hot-patch prologue the system's exports begin with: mov edi, edi; push ebp; mov ebp, esp.
constexpr std::uint8_t kPrologue[] = {0x8B, 0xFF, 0x55, 0x8B, 0xEC};
constexpr std::size_t kJumpSize = 5;

const DiskFull* armed = nullptr;
// Points at the trampoline, not at the export: calling the export from the replacement would come
// straight back into it.
WriteFileFn originalWriteFile = nullptr;

bool InWindow() {
    // Tested first, so lastFrame plays no part with kAlways. Otherwise both ends count: 10 to 12
    // covers frames 10, 11 and 12.
    if (armed->firstFrame == DiskFull::kAlways) return true;
    const std::int32_t frame = State().frame.load();
    return frame >= armed->firstFrame && frame <= armed->lastFrame;
}

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The file's own name (no folder) against the pattern; a trailing '*' matches any rest.
bool NameMatches(const char* name) {
    const std::string& pattern = armed->pattern;
    // With "set*" the length is 3 and any name beginning with those letters matches, in either
    // case; without the star the name must also end where the pattern does.
    const bool prefix = !pattern.empty() && pattern.back() == '*';
    const std::size_t length = prefix ? pattern.size() - 1 : pattern.size();
    std::size_t i = 0;
    for (; i < length; ++i) {
        // The terminator check keeps the loop from reading past a name shorter than the pattern.
        if (name[i] == '\0' || Lower(name[i]) != Lower(pattern[i])) return false;
    }
    return prefix || name[i] == '\0';
}

// The name of the file behind the handle, for disk files only.
bool HandleMatches(HANDLE file, char* name, DWORD size) {
    if (GetFileType(file) != FILE_TYPE_DISK) return false;
    const DWORD length = GetFinalPathNameByHandleA(file, name, size, FILE_NAME_NORMALIZED);
    // A result of `size` or more is the length that would have been needed, with no usable path in
    // the buffer; such a write goes through to the real function.
    if (length == 0 || length >= size) return false;
    const char* slash = std::strrchr(name, '\\');
    const char* own = slash != nullptr ? slash + 1 : name;
    // Source and target share one buffer and may overlap, hence memmove; the + 1 carries the
    // terminator along.
    std::memmove(name, own, std::strlen(own) + 1);
    return NameMatches(name);
}

BOOL WINAPI FullDiskWriteFile(HANDLE file, LPCVOID bytes, DWORD count, LPDWORD written,
                              LPOVERLAPPED overlapped) {
    char name[MAX_PATH * 2] = {};
    LARGE_INTEGER at{};
    // An overlapped write carries its own offset, so the file position would not tell where it
    // lands. Moving the pointer by zero only reads the position.
    if (overlapped != nullptr || !InWindow() || !HandleMatches(file, name, sizeof name) ||
        SetFilePointerEx(file, LARGE_INTEGER{}, &at, FILE_CURRENT) == FALSE) {
        return originalWriteFile(file, bytes, count, written, overlapped);
    }
    // Room counts from the current position: with roomBytes 100, a write of 30 at 80 has room 20
    // and is cut to 20; at 120 the room is 0 and nothing is put.
    const std::int64_t room = armed->roomBytes > at.QuadPart ? armed->roomBytes - at.QuadPart : 0;
    if (static_cast<std::int64_t>(count) <= room) {
        return originalWriteFile(file, bytes, count, written, overlapped);
    }
    DWORD put = 0;
    // Here room is below count, so the cast to DWORD loses nothing.
    if (room > 0) originalWriteFile(file, bytes, static_cast<DWORD>(room), &put, nullptr);
    if (written != nullptr) *written = put;
    TheReport().Line("disk_full %d %s %s at=%lld asked=%lu put=%lu",
                     static_cast<int>(State().frame.load()), ThreadName(), name,
                     static_cast<long long>(at.QuadPart), count, put);
    // In silent mode the caller is told that every byte was written; only the report line holds
    // the true figure.
    if (armed->silent) {
        if (written != nullptr) *written = count;
        return TRUE;
    }
    // Set after the partial write and the report, whose own system calls could replace the error
    // code.
    SetLastError(ERROR_DISK_FULL);
    return FALSE;
}

}  // namespace

std::string FillDisk(const DiskFull& diskFull) {
    // Every caller's write lands in kernelbase (kernel32's export only jumps there).
    HMODULE module = GetModuleHandleA("kernelbase.dll");
    if (module == nullptr) module = GetModuleHandleA("kernel32.dll");
    auto* entry = module == nullptr ? nullptr
                                    : reinterpret_cast<std::uint8_t*>(reinterpret_cast<void*>(
                                          GetProcAddress(module, "WriteFile")));
    // The jump may only replace whole instructions that the trampoline can repeat, so any other
    // first bytes leave the function untouched.
    if (entry == nullptr || std::memcmp(entry, kPrologue, sizeof kPrologue) != 0) return {};
    // The original: the two instructions the jump replaces, then on past it.
    auto* trampoline = static_cast<std::uint8_t*>(
        VirtualAlloc(nullptr, 16, MEM_COMMIT | MEM_RESERVE, PAGE_EXECUTE_READWRITE));
    if (trampoline == nullptr) return {};
    // mov edi, edi has no effect and is left out; its two bytes and these three make up the five
    // that the jump covers.
    const std::uint8_t pushFrame[] = {0x55, 0x8B, 0xEC};  // push ebp; mov ebp, esp
    std::memcpy(trampoline, pushFrame, sizeof pushFrame);
    trampoline[3] = 0xE9;
    // A relative jump counts from its own end: opcode at offset 3, displacement at 4 to 7, so from
    // trampoline + 8. It lands on the first byte of the function left unchanged.
    const auto back =
        static_cast<std::int32_t>(reinterpret_cast<std::uintptr_t>(entry + kJumpSize) -
                                  reinterpret_cast<std::uintptr_t>(trampoline + 8));
    std::memcpy(trampoline + 4, &back, 4);
    FlushInstructionCache(GetCurrentProcess(), trampoline, 16);
    originalWriteFile = reinterpret_cast<WriteFileFn>(reinterpret_cast<void*>(trampoline));
    // Both pointers must be set before the jump is written: from then on any thread's WriteFile
    // lands in the replacement, which uses them unchecked.
    armed = &diskFull;

    std::uint8_t jump[kJumpSize] = {0xE9};
    const auto displacement =
        static_cast<std::int32_t>(reinterpret_cast<std::uintptr_t>(&FullDiskWriteFile) -
                                  (reinterpret_cast<std::uintptr_t>(entry) + kJumpSize));
    std::memcpy(jump + 1, &displacement, 4);
    HostSpace::WriteCode(entry, jump, sizeof jump);
    return "WriteFile";
}

}  // namespace simhost
