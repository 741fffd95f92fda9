#include "plugin/host_tick_event.hpp"

template void* plugin::HostTickHooker::manager_type::call_hooks() noexcept;
template void plugin::HostTickHooker::manager_type::relink() noexcept;

namespace plugin {

template HostTickEvent::HookFunctor HostTickEvent::MakeHook();

HostTickEvent& hostTickEvent() {
    static HostTickEvent event;
    return event;
}

}  // namespace plugin
