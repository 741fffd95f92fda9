#pragma once

#include <cstdint>
#include <functional>

#include "simhost/host_code.hpp"

// The host functions the plugin calls, as the host implements them; the host code at their
// host addresses jumps here.
namespace simhost {

extern "C" {
std::int32_t SimFindLocalPlayer(std::int32_t playerId);
std::int32_t SimShowHelpText(const char* text, std::int32_t a, std::int32_t b, std::int32_t c);
// The callee of the hooked call: returns this frame's value.
void* SimTickCallee();
}

// The three above, for the host's code to lead to.
HostEntries SimHostEntries();

// While one lives, every help text the host's ShowHelpText receives is also handed to its
// callback (the demo's view shows them), on the thread that called. The one registered
// before comes back when it ends. Made before the plugin loads and ended after the last
// frame, when no plugin thread shows help texts.
class HelpTextWatch {
  public:
    using Callback = std::function<void(const char* text)>;

    explicit HelpTextWatch(Callback callback);
    ~HelpTextWatch();
    HelpTextWatch(const HelpTextWatch&) = delete;
    HelpTextWatch& operator=(const HelpTextWatch&) = delete;

  private:
    Callback callback_;
    const Callback* previous_;
};

}  // namespace simhost
