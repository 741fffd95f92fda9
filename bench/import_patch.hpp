#pragma once

#include <windows.h>

// Points a loaded module's imports at functions of the benchmark, so that calls the plugin
// makes into system DLLs can be counted or replaced without touching the plugin.
namespace bench {

// Replaces every import of `function` from `library` (case-insensitive) in `module` with
// `replacement`; returns the previous target, or null when the module does not import it.
void* ReplaceImport(HMODULE module, const char* library, const char* function, void* replacement);

}  // namespace bench
