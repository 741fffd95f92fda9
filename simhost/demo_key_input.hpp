#pragma once

#include <deque>
#include <memory>
#include <mutex>

namespace simhost {

// Single keys typed by a person, read from stdin on a thread of their own. The demo script
// feeds them in through a pipe: Wine turns a terminal on stdin into a console that would
// garble the demo's output.
class DemoKeyInput {
  public:
    DemoKeyInput();
    // The next key typed, or 0 if none is waiting.
    char Next();
    // True once stdin has ended.
    bool Ended() const;

  private:
    struct Shared {
        mutable std::mutex mutex;
        std::deque<char> keys;
        bool ended = false;
    };
    // Shared with the reader, which stays blocked in its read until the process ends.
    std::shared_ptr<Shared> shared_;
};

}  // namespace simhost
