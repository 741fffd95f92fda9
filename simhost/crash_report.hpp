#pragma once

namespace simhost {

// An exception nobody handles (an access violation in the plugin, for one) is recorded as a
// "fault" line and ends the host at once with exit code kFaultExitCode.
constexpr unsigned kFaultExitCode = 0xFA;
void RecordCrashes();

}  // namespace simhost
