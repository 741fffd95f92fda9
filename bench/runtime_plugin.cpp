// A DLL with the parts of the runtime the plugin uses (function objects, a list, strings, a
// mutex, a thread) and none of the plugin's code, linked like the plugin: what the runtime's
// own start-up adds to loading the empty DLL, before any of the plugin's work.
#include <windows.h>

#include <functional>
#include <list>
#include <mutex>
#include <string>
#include <thread>

namespace {

std::mutex listLock;

// Never called with a true argument; the loader's call makes the linker keep it.
void UseTheRuntime(bool run) {
    if (!run) return;
    const std::lock_guard<std::mutex> lock(listLock);
    std::list<std::function<void()>> handlers;
    handlers.emplace_back([text = std::string("runtime")] { static_cast<void>(text.size()); });
    std::thread([handlers] {
        for (const auto& handler : handlers) handler();
    }).detach();
}

}  // namespace

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    // Never equal: no reason code is that large.
    UseTheRuntime(reason == 0xFFFFFFFFU);
    return TRUE;
}
