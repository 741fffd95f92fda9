// A DLL with none of the plugin's code, linked like the plugin: what loading it costs the host
// before any of the plugin's own work.
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) {
    return TRUE;
}
