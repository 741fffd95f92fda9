// A DLL that does nothing, linked like the plugin: what loading any DLL costs in this host.
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) {
    return TRUE;
}
