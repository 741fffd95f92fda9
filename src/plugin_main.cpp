#include <windows.h>

#include "src/chromyx_cars.hpp"

// All of the plugin's work starts here, from the library's static initialisation.
ChromyxCars theChromyxCars;

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) {
    return TRUE;
}
