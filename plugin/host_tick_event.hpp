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

// The code of every frame is built in host_tick_event.cpp, for speed: the trampoline with the
// chain it runs, and the hook with the dispatch. Adding a handler, with the hooking it does,
// runs once and is built for size in host_tick_registration.cpp.
using HostTickHooker =
    injector::function_hooker<injector::scoped_call, game::kTickCallSiteAddress, void*()>;
extern template HostTickEvent::HookFunctor HostTickEvent::MakeHook();
extern template void HostTickEvent::AddHandler(HostTickEvent::HandlerList& list,
                                               const HostTickEvent::Handler& handler);

}  // namespace plugin

// At namespace scope: an explicit instantiation names a member of injector from outside it.
extern template void* plugin::HostTickHooker::manager_type::call_hooks() noexcept;
// Builds the next_calls a pass runs: their code, too, is the frame's.
extern template void plugin::HostTickHooker::manager_type::relink() noexcept;
