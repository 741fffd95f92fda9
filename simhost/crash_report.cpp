#include "simhost/crash_report.hpp"

#include <windows.h>

#include "simhost/host_state.hpp"
#include "simhost/report.hpp"

namespace simhost {
namespace {

LONG WINAPI RecordCrash(EXCEPTION_POINTERS* info) {
    const EXCEPTION_RECORD* record = info->ExceptionRecord;
    const unsigned long long accessed =
        record->NumberParameters >= 2 ? record->ExceptionInformation[1] : 0;
    TheReport().Line(
        "fault 0x%lx 0x%llx %s access=0x%llx", record->ExceptionCode,
        static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(record->ExceptionAddress)),
        ThreadName(), accessed);
    TheReport().Close();
    TerminateProcess(GetCurrentProcess(), kFaultExitCode);
    return EXCEPTION_EXECUTE_HANDLER;
}

}  // namespace

void RecordCrashes() {
    SetUnhandledExceptionFilter(RecordCrash);
}

}  // namespace simhost
