/*
 * Overwrites the first bytes of system functions in this process so that they record their calls
 * or fail. Divert writes a five-byte jump to a replacement, used for message boxes and waits,
 * while the Fail functions write a tiny body that returns 0. The bytes replaced are not kept, so a
 * replacement cannot reach the function it stands in for, and nothing here can undo a patch.
 */
#include "simhost/export_patches.hpp"

#include <windows.h>

#include <cstdint>
#include <cstring>

#include "simhost/clock.hpp"
#include "simhost/host_space.hpp"
#include "simhost/host_state.hpp"
#include "simhost/report.hpp"

namespace simhost {
namespace {

std::uint8_t* Export(const char* module, const char* name) {
    HMODULE handle = GetModuleHandleA(module);
    // Loading a module that is not there yet lets the patch be in place before other code uses it.
    // The handle is not freed, so the patched copy stays loaded.
    if (handle == nullptr) handle = LoadLibraryA(module);
    if (handle == nullptr) return nullptr;
    return reinterpret_cast<std::uint8_t*>(GetProcAddress(handle, name));
}

int WINAPI RecordedMessageBox(HWND, LPCSTR text, LPCSTR caption, UINT flags) {
    State().messageBoxes.fetch_add(1);
    TheReport().Line("msgbox %d %s 0x%x %s\t%s", static_cast<int>(State().frame.load()),
                     ThreadName(), flags, caption != nullptr ? caption : "(null)",
                     text != nullptr ? text : "(null)");
    return IDOK;
}

// The wide box's text goes into the report in UTF-8.
std::string Utf8(LPCWSTR text) {
    if (text == nullptr) return "(null)";
    // With -1 the length includes the terminator: "Hi" gives 3, and pop_back brings the string to
    // 2. A failed conversion gives 0, which becomes one zero character and, after pop_back, an
    // empty string.
    const int length = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(length > 0 ? length : 1), '\0');
    if (length > 0)
        WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8.data(), length, nullptr, nullptr);
    utf8.pop_back();  // the terminator
    return utf8;
}

int WINAPI RecordedMessageBoxW(HWND, LPCWSTR text, LPCWSTR caption, UINT flags) {
    State().messageBoxes.fetch_add(1);
    TheReport().Line("msgbox %d %s 0x%x %s\t%s", static_cast<int>(State().frame.load()),
                     ThreadName(), flags, Utf8(caption).c_str(), Utf8(text).c_str());
    return IDOK;
}

// Every call of the export jumps to `replacement` instead.
bool Divert(const char* module, const char* name, const void* replacement) {
    std::uint8_t* entry = Export(module, name);
    if (entry == nullptr) return false;
    std::uint8_t jump[5] = {0xE9};
    // The displacement counts from the end of the five-byte jump: from 0x1000 to 0x5000 it is
    // 0x5000 - 0x1005 = 0x3FFB. A replacement at a lower address gives a negative value.
    const auto displacement =
        static_cast<std::int32_t>(reinterpret_cast<std::uintptr_t>(replacement) -
                                  (reinterpret_cast<std::uintptr_t>(entry) + 5));
    std::memcpy(jump + 1, &displacement, 4);
    HostSpace::WriteCode(entry, jump, sizeof jump);
    return true;
}

// An endless wait of a thread other than the host's: the plugin's worker, once it has asked
// for its next pass.
DWORD WINAPI RecordedWaitForSingleObject(HANDLE handle, DWORD milliseconds) {
    // Recorded before the wait begins, since the call may not return for a long time. Waits with a
    // time limit pass unrecorded.
    if (milliseconds == INFINITE && GetCurrentThreadId() != State().mainThread) {
        TheReport().Line("wait %lld", static_cast<long long>(NowMicros()));
    }
    // WaitForSingleObject itself now leads back here, so the Ex function does the waiting; FALSE
    // keeps the wait non-alertable, as in the plain call.
    return WaitForSingleObjectEx(handle, milliseconds, FALSE);
}

}  // namespace

bool RecordWorkerWaits() {
    return Divert("kernel32.dll", "WaitForSingleObject",
                  reinterpret_cast<const void*>(&RecordedWaitForSingleObject));
}

std::string FailThreadCreation() {
    // The runtime's threads start through msvcrt's _beginthreadex (cdecl): make it return 0.
    std::uint8_t* entry = Export("msvcrt.dll", "_beginthreadex");
    if (entry == nullptr) return {};
    // Under cdecl the caller removes the arguments, so a plain ret is enough.
    const std::uint8_t failing[] = {0x31, 0xC0, 0xC3};  // xor eax, eax; ret
    HostSpace::WriteCode(entry, failing, sizeof failing);
    return "_beginthreadex";
}

std::string FailProtectionChanges() {
    std::uint8_t* entry = Export("kernel32.dll", "VirtualProtect");
    if (entry == nullptr) return {};
    // This function is stdcall with four arguments, so it must drop 4 * 4 = 16 bytes itself; a
    // plain ret would leave the caller's stack off by that much. The 0 in eax reads as FALSE.
    const std::uint8_t failing[] = {0x31, 0xC0, 0xC2, 0x10, 0x00};  // xor eax, eax; ret 16
    HostSpace::WriteCode(entry, failing, sizeof failing);
    return "VirtualProtect";
}

std::string FailFullPaths() {
    std::uint8_t* entry = Export("kernel32.dll", "GetFullPathNameW");
    if (entry == nullptr) return {};
    // Also stdcall with four four-byte arguments, hence 16 bytes again.
    const std::uint8_t failing[] = {0x31, 0xC0, 0xC2, 0x10, 0x00};  // xor eax, eax; ret 16
    HostSpace::WriteCode(entry, failing, sizeof failing);
    return "GetFullPathNameW";
}

bool CaptureMessageBoxes() {
    const bool ansi =
        Divert("user32.dll", "MessageBoxA", reinterpret_cast<const void*>(&RecordedMessageBox));
    const bool wide =
        Divert("user32.dll", "MessageBoxW", reinterpret_cast<const void*>(&RecordedMessageBoxW));
    // Both diversions have been tried by now, so a failure of the first does not skip the second.
    return ansi && wide;
}

}  // namespace simhost
