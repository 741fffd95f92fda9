#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "src/chromyx_cars.hpp"
#include "src/platform/platform.hpp"
#include "src/settings/settings_values.hpp"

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

// While alive, error boxes are recorded instead of shown; the table in use before comes back
// after, with whatever else a test replaced in it.
class MessageBoxRecorder {
  public:
    struct Call {
        std::string text;
        std::string caption;
        std::uint32_t flags;
    };

    // The boxes of the recorder alive now.
    static std::vector<Call>& calls() {
        return platform::ApiOverride::FakeInUse<MessageBoxRecorder>().calls_;
    }

  private:
    static platform::Api Recording() {
        platform::Api api = platform::ApiOverride::Current();
        api.messageBox = [](const char* text, const char* caption, std::uint32_t flags) {
            calls().push_back({text, caption, flags});
        };
        return api;
    }

    std::vector<Call> calls_;
    platform::ApiOverride override_{Recording(), *this};
};
