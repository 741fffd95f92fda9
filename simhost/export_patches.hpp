#pragma once

#include <string>

// Changes to system DLL functions, made in this process before the plugin is loaded.
namespace simhost {

// The C runtime's thread creation fails from now on (the plugin's worker cannot start).
// Returns the name of the patched function, or an empty string when none was found.
std::string FailThreadCreation();

// VirtualProtect fails from now on, changing nothing; the host's own code writes do not use it.
// Returns the name of the patched function, or an empty string when none was found.
std::string FailProtectionChanges();

// GetFullPathNameW fails from now on (returns 0), as for a name the system cannot resolve.
// Returns the name of the patched function, or an empty string when none was found.
std::string FailFullPaths();

// MessageBoxA and MessageBoxW record their message in the report (in UTF-8) and return IDOK
// at once: the host runs unattended.
bool CaptureMessageBoxes();

// WaitForSingleObject records when another thread than the host's begins an endless wait.
bool RecordWorkerWaits();

}  // namespace simhost
