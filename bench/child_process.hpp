#pragma once

#include <string>

namespace bench {

// Runs `commandLine` in `directory` as its current directory and waits for it; returns its
// exit code, or -1 when it could not be started or did not end within `timeoutMs`.
int RunChildProcess(const std::string& commandLine, const std::string& directory,
                    unsigned long timeoutMs);

// The file `name` next to this program.
std::string BesideThisProgram(const char* name);

}  // namespace bench
