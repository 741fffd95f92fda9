#include <windows.h>

#include "src/chromyx_cars.hpp"

// All of the plugin's work starts here, from the library's static initialisation.
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables): constructing it starts it
ChromyxCars theChromyxCars;

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) {
    return TRUE;
}
