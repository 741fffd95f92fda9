#pragma once

#include <cstdint>
#include <vector>

#include "simhost/options.hpp"

namespace simhost {

// Presses the scripted keys for a frame: sets the main thread's key state, which is what
// GetKeyState on that thread then reports.
class KeyboardScript {
  public:
    explicit KeyboardScript(const std::vector<KeyRange>& ranges);
    void Apply(std::int32_t frame) const;
    // The keys down in a frame (for the demo's display).
    std::vector<int> KeysDown(std::int32_t frame) const;

  private:
    const std::vector<KeyRange>& ranges_;
};

}  // namespace simhost
