#pragma once

#include "game/host_addresses.hpp"
#include "injector/hooking.hpp"
#include "plugin/base_event.hpp"
#include "plugin/host_version.hpp"

namespace plugin {

// The host's per-frame call, in host builds 1001 and 1002.
using HostTickEvent = BaseEventI<injector::function_hooker,
                                 RefList<game::kTickCallSiteAddress, kHostBuild1001, 0, 0, 0,
                                         game::kTickCallSiteAddress, kHostBuild1002, 0, 0, 0>,
                                 ArgPick<ArgTypes<>>, void()>;

// The one host tick event, created on first use.
HostTickEvent& hostTickEvent();

}  // namespace plugin
