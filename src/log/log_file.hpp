#pragma once

#include <cstddef>
#include <mutex>
#include <string>

// Writing the plugin's log (what it says: src/log/log_text.hpp), next to the settings file:
// rewritten at each start with that start's lines, then added to only when something fails while
// the game runs. A log that cannot be written is given up on quietly: the plugin works on as if it
// had none. The log a player finds is this start's, whole, or none: the previous one goes at the
// load, and the new one appears in one step once it is written whole.
constexpr wchar_t kLogPath[] = L".\\ChromyxCars.log";
constexpr char kLogFileName[] = "ChromyxCars.log";
// Where this start's log goes while another program (a log viewer) holds the previous one
// open so that it can be neither removed nor written: beside it, under this name.
constexpr char kBesideLogFileName[] = "ChromyxCars.new.log";
// The file stays below this many bytes.
constexpr std::size_t kLogSizeLimit = 4096;

// Start and Add may run on different threads (the worker writes the start, the host's thread
// adds failures), so both take the lock; neither runs on the per-frame path.
class PluginLog {
  public:
    // The log of this start goes to `path` (a full path, fixed at the load, ending in the log's
    // file name; of any length); the previous start's log is removed at once, so that a host that
    // ends before Start keeps none. One that another program holds is emptied where it is, if that
    // program lets it be written.
    void Begin(std::wstring path);
    // Where this start's log is written: its own name, or the name beside it while the previous
    // start's log can still be neither removed nor written. Asks again the first time.
    const std::wstring& Settle();

    // Replaces the file with `text` ("\n"-ended lines) and any lines added before it: one
    // open, one write, one close. In UTF-8, with its byte order mark when a line holds
    // anything but ASCII (a folder's name), so that every editor shows it right.
    [[nodiscard]] bool Start(const std::string& text);
    // One line (no line end), after a failure. Added before Start, it waits for Start's
    // write; past the size limit the log takes no more lines.
    void Add(const std::string& line);

    [[nodiscard]] bool writable() const;

  private:
    // What became of the previous start's log.
    enum class OldLog {
        kGone,     // removed, or there was none: the new one takes its name in one step
        kInPlace,  // held open by another program that lets it be written: written in place
        kHeld,     // held, and neither removed nor writable: the new one goes beside it
    };

    const std::wstring& SettleLocked();
    // The text that goes out for `line`, or nothing once the log is full.
    std::string Take(const std::string& line);
    [[nodiscard]] bool Write(const std::string& text, bool append);

    mutable std::mutex mutex_;
    std::wstring path_ = kLogPath;
    OldLog oldLog_ = OldLog::kGone;
    bool settled_ = false;
    bool started_ = false;
    std::string pending_;  // lines added before Start
    bool writable_ = false;
    bool full_ = false;
    std::size_t size_ = 0;  // bytes in the file, or waiting for Start
};
