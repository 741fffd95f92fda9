/*
 * Runs the host session as a child process in a scratch directory that holds the given settings,
 * and takes its measurements back through a records file.
 */
#include "bench/child_process.hpp"
#include "bench/in_process_benches.hpp"
#include "tests/support/scratch_directory.hpp"

namespace bench {

using support::kSettingsFileName;
using support::ScratchDirectory;
using support::WriteWholeFile;

void RunHostBench(const PluginFiles& files, const std::string& settings, Results& results) {
    ScratchDirectory directory;
    if (!directory.valid() || !WriteWholeFile(directory.File(kSettingsFileName), settings)) {
        results.Error("cannot prepare a directory with the settings file");
        return;
    }
    constexpr char kRecords[] = "host_records.txt";
    const std::string command =
        "\"" + files.host + "\" session \"" + files.plugin + "\" " + kRecords;
    const int exitCode = RunChildProcess(command, directory.path(), 120000);
    // The records decide success, not the exit code: RunHostSession returns 0 once they are
    // written, even after a failed measurement.
    if (!results.ReadRecords(directory.File(kRecords))) {
        results.Error("the host session left no results (exit code " + std::to_string(exitCode) +
                      ")");
    }
}

}  // namespace bench
