/*
 * Copies the host event's findings into the report, build number first because the served check
 * takes it, and leaves the wording to StartupLogText.
 */
#include "src/log/startup_report.hpp"

#include "plugin/host_tick_event.hpp"
#include "src/log/startup_log.hpp"

void StartupReport::TakeHostFindings() {
    hostBuild = plugin::HostVersion();
    buildServed = plugin::HostTickEvent::Serves(hostBuild);
    callSite = plugin::hostTickEvent().HookOutcome();
}

std::string StartupReport::Compose() const {
    return StartupLogText(*this);
}
