#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "simhost/keyboard_script.hpp"
#include "simhost/options.hpp"
#include "simhost/vehicle_world.hpp"

namespace simhost {

// With --demo: shows a person on the console what happens, as text with terminal colours:
// the call site, the vehicles in their current colours, the keys pressed and the help texts.
class DemoView {
  public:
    DemoView(const Options& options, const VehicleWorld& world, const KeyboardScript& keys);
    void Loaded(const std::uint8_t* callSite, HMODULE plugin);
    void Frame(std::int32_t frame);
    void Finished();

  private:
    bool on_;
    const Options& options_;
    const VehicleWorld& world_;
    const KeyboardScript& keys_;
    std::vector<int> lastKeys_;
    std::string lastRow_;
};

// The demo's help-text line, when the demo is on (called from the host's ShowHelpText).
void DemoHelpText(const char* text);
bool DemoOn();

}  // namespace simhost
