#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <type_traits>

#include "injector/hooking.hpp"
#include "plugin/host_version.hpp"

namespace plugin {

// Compile-time list of entries of five integers: host address, host version id, and three
// integers the event does not use.
template <std::int64_t... Values>
struct RefList {};

template <class... Types>
struct ArgTypes {};

// Which arguments of the hooked call reach the handlers.
template <class Types>
struct ArgPick {};

// Runs handlers on the host's thread around one host call: the first handler added diverts
// the call site (for the host builds the reference list names) to the call hook manager.
template <template <class, std::uint32_t, class> class Hooker, class Refs, class Pick,
          class Prototype>
class BaseEventI {
    static_assert(std::is_same<Pick, ArgPick<ArgTypes<>>>::value,
                  "handlers receive no arguments of the hooked call");
    static_assert(std::is_same<Prototype, void()>::value, "handlers take and return nothing");

  public:
    using Handler = std::function<Prototype>;
    // A list, not a vector: adding a handler never moves the ones a dispatch may be running.
    using HandlerList = std::list<Handler>;
    // The hooking layer's callables: the rest of the chain, and the hook handed it by reference.
    using NextCall = std::function<void*()>;
    using HookFunctor = std::function<void*(const NextCall&)>;

    BaseEventI() = default;
    BaseEventI(const BaseEventI&) = delete;
    BaseEventI& operator=(const BaseEventI&) = delete;
    ~BaseEventI() = default;

    // True when the reference list names this host build, so that the event hooks it.
    static constexpr bool Serves(std::int64_t version) { return ListNames(Refs{}, version); }
    // The host builds the reference list names, in its order: what the event serves.
    static constexpr auto ServedBuilds() { return ListVersions(Refs{}); }

    // list must be this event's before or after. The first handler hooks the call site.
    void AddHandler(HandlerList& list, const Handler& handler) {
        if (!handler) return;
        if (IsDuplicate(list, handler)) return;
        if (!patched) {
            // Set first: the patching runs once, whatever its outcome.
            patched = true;
            PatchAll(Refs{});
        }
        list.push_back(handler);
    }

    // The callee's result reaches the host unchanged, whatever the handlers do. The callable is
    // the one the hook was handed, used where it lies: no copy or move on the frame path.
    void* Dispatch(const NextCall& next) {
        for (const Handler& handler : before) handler();
        void* const result = next();
        for (const Handler& handler : after) handler();
        return result;
    }

    // True once a hook was attached and the call site really got diverted to it.
    [[nodiscard]] bool IsHooked() const { return hooked; }
    // What the attach for the matching reference came to; not_tried when none matched the
    // host build (or before the first handler).
    [[nodiscard]] injector::attach_outcome HookOutcome() const { return hookOutcome; }

    bool patched = false;
    HandlerList before;
    HandlerList after;

  private:
    // Entry by entry, as PatchAll walks the list.
    template <std::int64_t Address, std::int64_t Version, std::int64_t Extra1, std::int64_t Extra2,
              std::int64_t Extra3, std::int64_t... Rest>
    static constexpr bool ListNames(RefList<Address, Version, Extra1, Extra2, Extra3, Rest...>,
                                    std::int64_t version) {
        return Version == version || ListNames(RefList<Rest...>{}, version);
    }
    static constexpr bool ListNames(RefList<>, std::int64_t) { return false; }

    static constexpr std::size_t kRefSize = 5;  // address, version, three unused
    template <std::int64_t... Values>
    static constexpr std::array<std::int64_t, sizeof...(Values) / kRefSize> ListVersions(
        RefList<Values...>) {
        static_assert(sizeof...(Values) % kRefSize == 0, "entries of five integers");
        constexpr std::array<std::int64_t, sizeof...(Values) + 1> values{Values..., 0};
        std::array<std::int64_t, sizeof...(Values) / kRefSize> versions{};
        for (std::size_t i = 0; i < versions.size(); ++i) {
            versions.at(i) = values.at(i * kRefSize + 1);
        }
        return versions;
    }

    using PlainFunction = Prototype*;

    // Only plain functions can be recognised as the same handler. target<T>() tells a plain
    // function apart without run-time type information, which the plugin is built without.
    static bool IsDuplicate(const HandlerList& list, const Handler& handler) {
        const PlainFunction* const function = handler.template target<PlainFunction>();
        if (function == nullptr) return false;
        for (const Handler& existing : list) {
            const PlainFunction* const other = existing.template target<PlainFunction>();
            if (other != nullptr && *other == *function) return true;
        }
        return false;
    }

    template <std::int64_t Address, std::int64_t Version, std::int64_t Extra1, std::int64_t Extra2,
              std::int64_t Extra3, std::int64_t... Rest>
    void PatchAll(RefList<Address, Version, Extra1, Extra2, Extra3, Rest...>) {
        if (HostVersion() == Version) {
            using LocalHooker =
                Hooker<injector::scoped_call, static_cast<std::uint32_t>(Address), void*()>;
            // The same type, or attach would wrap the hook in one more layer for every frame.
            static_assert(std::is_same<typename LocalHooker::hook_functor, HookFunctor>::value,
                          "the hooker takes the event's hook as it is");
            LocalHooker local(0);
            local.attach(MakeHook());
            hookOutcome = local.outcome();
            // The kept copy takes the hook over; the local one may go. A refused attach left
            // nothing to keep.
            if (hookOutcome == injector::attach_outcome::attached && local.retain().is_hooking()) {
                hooked = true;
            }
        }
        PatchAll(RefList<Rest...>{});
    }

    void PatchAll(RefList<>) {}

    // The hook the call site runs: the dispatch, with the callable it was handed.
    HookFunctor MakeHook() {
        return [this](const NextCall& next) { return Dispatch(next); };
    }

    bool hooked = false;
    injector::attach_outcome hookOutcome = injector::attach_outcome::not_tried;
};

}  // namespace plugin
