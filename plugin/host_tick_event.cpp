/*
 * Keeps the single event object, built on the first call.
 */
#include "plugin/host_tick_event.hpp"

namespace plugin {

HostTickEvent& hostTickEvent() {
    static HostTickEvent event;
    return event;
}

}  // namespace plugin
