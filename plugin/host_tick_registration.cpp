// Adding a handler to the host tick event, with the hooking of the call site it does the first
// time: start-up code, built for size (see host_tick_event.hpp).
#include "plugin/host_tick_event.hpp"

namespace plugin {

template void HostTickEvent::AddHandler(HostTickEvent::HandlerList& list,
                                        const HostTickEvent::Handler& handler);

}  // namespace plugin
