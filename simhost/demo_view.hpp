#pragma once

#include <windows.h>

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "simhost/demo_script.hpp"
#include "simhost/host_services.hpp"
#include "simhost/keyboard_script.hpp"
#include "simhost/options.hpp"
#include "simhost/vehicle_world.hpp"

namespace simhost {

// With --demo: shows a person on the console what happens, as text with terminal colours:
// the call site before and after loading, the vehicles in their current colours, the chords
// pressed, the help texts and the settings the plugin wrote. With --demo-script it presses
// the chords itself; with --demo-live the vehicle row is redrawn in place, otherwise each
// colour step is a line of its own (for a pipe or a file); with --demo-plain (or NO_COLOR set)
// it writes no colour codes.
class DemoView {
  public:
    DemoView(const Options& options, const VehicleWorld& world, const KeyboardScript& keys);
    DemoView(const DemoView&) = delete;
    DemoView& operator=(const DemoView&) = delete;

    void BeforeLoad(const std::uint8_t* callSite);
    void Loaded(const std::uint8_t* callSite, HMODULE plugin);
    // Presses this frame's chord keys; false once the demo's script has ended.
    bool BeforeFrame(std::int32_t frame);
    void Frame(std::int32_t frame);
    void Finished(std::int32_t frames);

  private:
    // A help text the host shows (the view watches them while the demo is on).
    void HelpText(const char* text);
    void Event(const std::string& line);
    void ShowRow(bool force);
    void ShowSettings();
    std::string Row() const;
    std::string StepNote() const;
    void DrawLiveRow();
    std::string Stamp() const;
    // Said of a chord of ADD or SUB pressed while cycling is off: the plugin ignores it.
    std::string OffNote(const std::vector<int>& keys) const;
    std::int64_t ElapsedMicros() const;

    bool on_;
    bool live_;
    bool colour_;
    // The colour codes in use: empty in plain output.
    std::string dim_;
    std::string bold_;
    std::string plain_;
    std::string red_;
    bool cyclingOn_ = false;  // as the settings file and the help texts tell
    const Options& options_;
    const VehicleWorld& world_;
    const KeyboardScript& keys_;
    std::unique_ptr<DemoScript> script_;
    std::mutex output_;
    std::int64_t startMicros_ = 0;
    std::array<std::uint8_t, 5> siteBefore_{};
    std::vector<int> lastKeys_;

    // Colour steps as seen frame by frame.
    std::vector<std::uint8_t> lastColours_;
    std::int64_t lastStepMicros_ = -1;
    std::int64_t lastStepGapMicros_ = -1;
    std::uint32_t unshownSteps_ = 0;
    std::int64_t lastShownMicros_ = -1;
    bool rowOnScreen_ = false;  // live mode: the row is the terminal's last line

    // Last, so that the host stops handing over help texts before the rest of the view goes.
    std::optional<HelpTextWatch> helpTexts_;
};

}  // namespace simhost
