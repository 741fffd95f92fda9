/*
 * Gathers the settings load's findings, the host event's state and whether the worker could start
 * into one StartupFacts, and has StartupLogText turn it into the log's text.
 */
#include "src/startup_report.hpp"

#include "plugin/host_tick_event.hpp"
#include "src/startup_log.hpp"

std::string StartupReport::Compose() const {
    // Built in one piece: copies of the lists, not assignments to empty ones.
    const std::int32_t hostBuild = plugin::HostVersion();
    // The values are matched to the fields of StartupFacts by position, so both orders must change
    // together.
    const StartupFacts facts{hostBuild,
                             plugin::HostTickEvent::Serves(hostBuild),
                             plugin::hostTickEvent().HookOutcome(),
                             settingsLoad.file,
                             settingsPath,
                             logPath,
                             settingsLoad.values,
                             settingsLoad.replaced,
                             settingsLoad.partlyRead,
                             !cyclingUnavailable};
    return StartupLogText(facts);
}
