#pragma once

#include <cstddef>
#include <string>

// The plugin's log, next to the settings file: rewritten at each start with that start's
// lines, then added to only when something fails while the game runs. A log that cannot be
// written is given up on quietly: the plugin works on as if it had none.
constexpr char kLogPath[] = ".\\ChromyxCars.log";
// The file stays below this many bytes.
constexpr std::size_t kLogSizeLimit = 4096;

class PluginLog {
  public:
    // Replaces the file with `text` ("\n"-ended lines): one open, one write, one close.
    bool Start(const std::string& text);
    // One line (no line end), after a failure; never on the per-frame path. Past the size
    // limit the log takes no more lines.
    void Add(const std::string& line);

    bool writable() const { return writable_; }

  private:
    bool Write(const std::string& text, bool append);

    bool writable_ = false;
    bool full_ = false;
    std::size_t size_ = 0;
};
