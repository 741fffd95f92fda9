#include "src/startup_report.hpp"

#include "plugin/host_tick_event.hpp"
#include "src/startup_log.hpp"

std::string StartupReport::Compose() const {
    StartupFacts facts;
    facts.hostBuild = plugin::HostVersion();
    facts.buildServed = plugin::HostTickEvent::Serves(facts.hostBuild);
    facts.callSite = plugin::hostTickEvent().HookOutcome();
    facts.settingsFile = settingsLoad.file;
    facts.settingsPath = settingsPath;
    facts.logPath = logPath;
    facts.values = settingsLoad.values;
    facts.replaced = settingsLoad.replaced;
    facts.partlyRead = settingsLoad.partlyRead;
    facts.workerStarted = !cyclingUnavailable;
    return StartupLogText(facts);
}
