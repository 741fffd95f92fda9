#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "simhost/demo_key_input.hpp"

namespace simhost {

// A chord of the plugin's default keys, as the demo presses it.
struct DemoChord {
    const char* meaning;
    std::vector<int> keys;  // INDEX first: it goes down first
};

// True when keys hold INDEX with ADD or SUB, which act only while cycling is on.
bool IsDelayChord(const std::vector<int>& keys);

// The chords the demo presses by itself, by time since its first frame: "tour" plays a fixed
// script (on, slower twice, faster, off), "keyboard" presses what a person types on stdin.
// A press holds INDEX, then the function key as well, then lets both go.
class DemoScript {
  public:
    explicit DemoScript(const std::string& name);

    struct Moment {
        std::vector<int> keysDown;
        const DemoChord* pressed = nullptr;   // a press that starts now
        const DemoChord* released = nullptr;  // a press that ended now
        bool over = false;                    // the host should stop
    };
    Moment At(std::int64_t ms);
    bool interactive() const { return input_ != nullptr; }

  private:
    struct Press {
        std::int64_t atMs;
        const DemoChord* chord;
    };
    const DemoChord* NextTyped(std::int64_t ms);

    std::vector<Press> tour_;
    std::size_t nextTour_ = 0;
    std::int64_t endMs_ = 0;
    std::unique_ptr<DemoKeyInput> input_;
    bool quit_ = false;
    const DemoChord* active_ = nullptr;
    std::int64_t activeSinceMs_ = 0;
    std::int64_t freeFromMs_ = 0;
};

}  // namespace simhost
