#pragma once

#include <minwindef.h>  // WINAPI, the system functions' calling convention

#include <cstdint>

// The few system calls the plugin makes, behind one table so that tests can replace any of
// them (and so make every failure happen on purpose).
namespace platform {

struct Api {
    // The system's GetKeyState itself, calling convention included: HandleKeys asks it for every
    // key condition of every frame, so no wrapper of ours runs around it.
    std::int16_t(WINAPI* getKeyState)(int virtualKey);
    void (*messageBox)(const char* text, const char* caption, std::uint32_t flags);
    void (*getProfileString)(const char* section, const char* key, const char* defaultText,
                             char* buffer, std::uint32_t size, const char* file);
    // False when the file kept what it held (locked, read-only, disk full).
    bool (*writeProfileString)(const char* section, const char* key, const char* value,
                               const char* file);
    // Absent means missing file or missing directory; any other answer counts as present.
    bool (*pathExists)(const char* path);
    void (*sleepMs)(std::uint32_t milliseconds);
    // Keeps the module holding this code loaded until the process ends.
    void (*pinOwnModule)();
    // Output files in text mode, so that each newline reaches the file as CR LF. Created or
    // emptied ("w"), or added to (append, "a"); null when the file cannot be opened.
    void* (*openTextFile)(const char* path, bool append);
    bool (*writeFile)(void* file, const char* bytes, std::uint32_t size);
    // Always releases the file; false when what was written may not all have reached it.
    bool (*closeFile)(void* file);
    bool (*removeFile)(const char* path);
};

// The system's functions unless a test swapped some of them.
Api& Platform();
const Api& SystemApi();

// An auto-reset event: the worker sleeps on it, the host's thread only signals it.
class WakeEvent {
  public:
    WakeEvent();
    ~WakeEvent();
    WakeEvent(const WakeEvent&) = delete;
    WakeEvent& operator=(const WakeEvent&) = delete;

    bool valid() const { return handle_ != nullptr; }
    void signal();
    void wait();

  private:
    void* handle_;
};

}  // namespace platform
