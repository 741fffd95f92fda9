#pragma once

#include <string>

namespace simhost {

// Holds the previous start's log (".\ChromyxCars.log" in the host's current directory) open
// from before the plugin loads to the host's end, as a log viewer might: never sharing its
// deletion, so that it can be neither removed nor replaced while held. "read" shares reading
// only; "read-write" also lets others write into it; "read-until-thread" is "read" let go at
// the next thread's start (the plugin's worker: after the load, before the worker's own code).
class LogHold {
  public:
    LogHold() = default;
    ~LogHold();
    LogHold(const LogHold&) = delete;
    LogHold& operator=(const LogHold&) = delete;

    // Reports "log_hold held SHARING" or "log_hold failed error=N"; `closeAtThreadStart`
    // (null when there is none) takes the handle for "read-until-thread".
    void Hold(const std::string& sharing, void (*closeAtThreadStart)(void* handle));

  private:
    void* handle_ = nullptr;
};

}  // namespace simhost
