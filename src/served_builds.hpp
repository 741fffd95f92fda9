#pragma once

#include <cstdint>

#include "plugin/host_tick_event.hpp"

// Whether the host event diverts its call site in a build, read from the event's own list of
// (address, build) references so that the list stays the one place that names them.
namespace served_builds_detail {

template <class Event>
struct EventRefs;

template <template <class, std::uint32_t, class> class Hooker, class Refs, class Pick,
          class Prototype>
struct EventRefs<plugin::BaseEventI<Hooker, Refs, Pick, Prototype>> {
    using type = Refs;
};

constexpr bool ListsBuild(plugin::RefList<>, std::int64_t) {
    return false;
}

template <std::int64_t Address, std::int64_t Build, std::int64_t Extra1, std::int64_t Extra2,
          std::int64_t Extra3, std::int64_t... Rest>
constexpr bool ListsBuild(plugin::RefList<Address, Build, Extra1, Extra2, Extra3, Rest...>,
                          std::int64_t build) {
    return Build == build || ListsBuild(plugin::RefList<Rest...>{}, build);
}

}  // namespace served_builds_detail

constexpr bool IsServedBuild(std::int32_t build) {
    using Refs = served_builds_detail::EventRefs<plugin::HostTickEvent>::type;
    return build != 0 && served_builds_detail::ListsBuild(Refs{}, build);
}
