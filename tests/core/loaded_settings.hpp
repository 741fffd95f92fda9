#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "src/chromyx_cars.hpp"
#include "src/platform.hpp"
#include "src/settings_values.hpp"

// How a mismatch reads in a failed check.
inline void PrintTo(const SettingsValues& s, std::ostream* os) {
    *os << "{" << s.enabled << ", " << s.delayMs << ", " << s.keyIndex << ", " << s.keyAdd << ", "
        << s.keySub << ", " << s.keyToggle << "}";
}

// Loads the settings file of the current directory into a plugin object that starts nothing.
inline SettingsValues LoadSettingsHere() {
    ChromyxCars plugin{ChromyxCars::NotStarted{}};
    plugin.LoadSettings();
    return {plugin.enabled, plugin.delayMs, plugin.keyIndex,
            plugin.keyAdd,  plugin.keySub,  plugin.keyToggle};
}

// While alive, error boxes are recorded instead of shown; the system's calls come back after.
class MessageBoxRecorder {
  public:
    struct Call {
        std::string text;
        std::string caption;
        std::uint32_t flags;
    };

    MessageBoxRecorder() {
        calls().clear();
        platform::Platform().messageBox = Record;
    }
    ~MessageBoxRecorder() { platform::Platform() = platform::SystemApi(); }
    MessageBoxRecorder(const MessageBoxRecorder&) = delete;
    MessageBoxRecorder& operator=(const MessageBoxRecorder&) = delete;

    static std::vector<Call>& calls() {
        static std::vector<Call> recorded;
        return recorded;
    }

  private:
    static void Record(const char* text, const char* caption, std::uint32_t flags) {
        calls().push_back({text, caption, flags});
    }
};
