#pragma once

#include "injector/hooking.hpp"
#include "plugin/base_event.hpp"

namespace plugin {

// The host's per-frame call at 0x53E981, in host builds 1001 and 1002.
using HostTickEvent =
    BaseEventI<injector::function_hooker, RefList<5499265, 1001, 0, 0, 0, 5499265, 1002, 0, 0, 0>,
               ArgPick<ArgTypes<>>, void()>;

// The one host tick event, created on first use.
HostTickEvent& hostTickEvent();

}  // namespace plugin
