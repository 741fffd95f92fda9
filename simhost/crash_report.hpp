#pragma once

namespace simhost {

// An exception nobody handles (an access violation in the plugin, for one) is recorded as a
// "fault" line and ends the host at once with exit code kFaultExitCode.
constexpr unsigned kFaultExitCode = 0xFA;
void RecordCrashes();

// From now on every access violation, even one that a handler further on catches (the
// loader catches those raised in a DLL's exit-time code), appends a line
// "exit_fault CODE ADDRESS" to the report file at reportPath, which may be closed by then.
void RecordExitFaults(const char* reportPath);

}  // namespace simhost
