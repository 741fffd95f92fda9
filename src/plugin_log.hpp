#pragma once

#include <cstddef>
#include <mutex>
#include <string>

// The plugin's log, next to the settings file: rewritten at each start with that start's
// lines, then added to only when something fails while the game runs. A log that cannot be
// written is given up on quietly: the plugin works on as if it had none. The log a player
// finds is this start's, whole, or none: the previous one goes at the load, and the new one
// appears in one step once it is written whole.
constexpr wchar_t kLogPath[] = L".\\ChromyxCars.log";
// The file stays below this many bytes.
constexpr std::size_t kLogSizeLimit = 4096;

// Start and Add may run on different threads (the worker writes the start, the host's thread
// adds failures), so both take the lock; neither runs on the per-frame path.
class PluginLog {
  public:
    // The log of this start goes to `path` (a full path, fixed at the load); the previous
    // start's log is removed at once, so that a host that ends before Start keeps none.
    void Begin(std::wstring path);
    const std::wstring& path() const { return path_; }

    // Replaces the file with `text` ("\n"-ended lines) and any lines added before it: one
    // open, one write, one close.
    [[nodiscard]] bool Start(const std::string& text);
    // One line (no line end), after a failure. Added before Start, it waits for Start's
    // write; past the size limit the log takes no more lines.
    void Add(const std::string& line);

    [[nodiscard]] bool writable() const;

  private:
    // The text that goes out for `line`, or nothing once the log is full.
    std::string Take(const std::string& line);
    [[nodiscard]] bool Write(const std::string& text, bool append);

    mutable std::mutex mutex_;
    std::wstring path_ = kLogPath;
    bool started_ = false;
    std::string pending_;  // lines added before Start
    bool writable_ = false;
    bool full_ = false;
    std::size_t size_ = 0;  // bytes in the file, or waiting for Start
};
