/*
 * Turns faults into lines of the report by two routes. The unhandled-exception filter writes
 * through the open report, closes it and ends the process. The vectored handler sees access
 * violations before other handlers do, appends to the file by its path and lets the search for a
 * handler go on.
 */
#include "simhost/crash_report.hpp"

#include <windows.h>

#include "simhost/host_state.hpp"
#include "simhost/report.hpp"

namespace simhost {
namespace {

LONG WINAPI RecordCrash(EXCEPTION_POINTERS* info) {
    const EXCEPTION_RECORD* record = info->ExceptionRecord;
    // For an access violation the second parameter is the address touched; a record with fewer
    // parameters reports 0.
    const unsigned long long accessed =
        record->NumberParameters >= 2 ? record->ExceptionInformation[1] : 0;
    TheReport().Line(
        "fault 0x%lx 0x%llx %s access=0x%llx", record->ExceptionCode,
        static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(record->ExceptionAddress)),
        ThreadName(), accessed);
    TheReport().Close();
    // Ends the process without running the DLLs' detach code, so no later fault there can change
    // the exit code.
    TerminateProcess(GetCurrentProcess(), kFaultExitCode);
    return EXCEPTION_EXECUTE_HANDLER;
}

// Filled before the handler is registered, so the handler allocates nothing for the path.
char exitReportPath[MAX_PATH * 4];

LONG WINAPI RecordExitFault(EXCEPTION_POINTERS* info) {
    const EXCEPTION_RECORD* record = info->ExceptionRecord;
    if (record->ExceptionCode != EXCEPTION_ACCESS_VIOLATION) return EXCEPTION_CONTINUE_SEARCH;
    char line[96];
    const int length = wsprintfA(line, "exit_fault 0x%lx 0x%lx\n", record->ExceptionCode,
                                 reinterpret_cast<unsigned long>(record->ExceptionAddress));
    // A report file that does not exist is not created; the line is then dropped.
    HANDLE file = CreateFileA(exitReportPath, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        DWORD written = 0;
        WriteFile(file, line, static_cast<DWORD>(length), &written, nullptr);
        CloseHandle(file);
    }
    return EXCEPTION_CONTINUE_SEARCH;
}

}  // namespace

void RecordCrashes() {
    SetUnhandledExceptionFilter(RecordCrash);
}

void RecordExitFaults(const char* reportPath) {
    lstrcpynA(exitReportPath, reportPath, sizeof exitReportPath);
    AddVectoredExceptionHandler(1, RecordExitFault);
}

}  // namespace simhost
