#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

#include "injector/attach_outcome.hpp"
#include "injector/contained.hpp"
#include "injector/host_address.hpp"
#include "injector/os.hpp"
#include "injector/raw_access.hpp"
#include "injector/x86_encodings.hpp"

namespace injector {

// Holds every hook of one call site, owns the site's saved bytes and runs the hooks as a
// chain from call_hooks, the trampoline the patched CALL targets, on whatever thread comes
// through.
//
// The list changes only while no pass runs: an attach, detach or move asked for during a pass
// (by a hook, say) is refused with attach_outcome::inside_a_pass, and the list, the site and
// the running pass stay as they were. A hook calls its next_call only while it runs: the
// next_call belongs to its pass.
template <class Guard, class HookerBase, class Ret, class... Args>
class function_hooker_manager : private Guard {
    static_assert(sizeof...(Args) == 0, "hooked calls with parameters are not supported");

  public:
    using next_call = std::function<Ret()>;
    // A hook gets its next_call by reference; a copy of it is as good while the hook runs.
    using hook_functor = std::function<Ret(const next_call&)>;
    using key_type = const HookerBase*;

    function_hooker_manager() = default;
    function_hooker_manager(const function_hooker_manager&) = delete;
    function_hooker_manager& operator=(const function_hooker_manager&) = delete;
    // The guard's destructor writes back whatever is still held.
    ~function_hooker_manager() override {
        if (live == this) live = nullptr;
    }

    static std::shared_ptr<function_hooker_manager> shared_instance() { return instance(); }

    // Attaching again with the same key replaces its functor in its place.
    [[nodiscard]] attach_outcome attach_hook(key_type key, hook_functor functor,
                                             std::uintptr_t trampoline) {
        if (!functor) return attach_outcome::empty_functor;
        if (in_pass()) return attach_outcome::inside_a_pass;
        const auto entry = find(key);
        if (entry != hooks.end()) {
            entry->functor = std::move(functor);
            return attach_outcome::attached;
        }
        if (hooks.size() >= hooks.max_size()) throw std::length_error("list too long");
        // Before the site is touched: a list that cannot grow leaves it as it was.
        hooks.push_back(entry_type{key, std::move(functor)});
        if (site_patched) return attach_outcome::attached;
        const attach_outcome outcome =
            patch(translate_host_address(key->get_site_address()), trampoline);
        if (outcome != attach_outcome::attached) hooks.pop_back();
        return outcome;
    }

    // The last hook's detach writes the site's bytes back.
    [[nodiscard]] attach_outcome detach_hook(key_type key) noexcept {
        if (in_pass()) return attach_outcome::inside_a_pass;
        const auto entry = find(key);
        if (entry == hooks.end()) return attach_outcome::not_hooked;
        hooks.erase(entry);
        if (hooks.empty()) restore();
        return attach_outcome::detached;
    }

    // The hook goes to the end of the list under its new key. Moved within the list rather than
    // reinserted, so that moving cannot fail and lose it.
    [[nodiscard]] attach_outcome move_hook(key_type old_key, key_type new_key) noexcept {
        if (in_pass()) return attach_outcome::inside_a_pass;
        const auto entry = find(old_key);
        if (entry == hooks.end()) return attach_outcome::not_hooked;
        entry->key = new_key;
        std::rotate(entry, entry + 1, hooks.end());
        return attach_outcome::moved;
    }

    [[nodiscard]] bool owns_hook(key_type key) const noexcept {
        return std::any_of(hooks.begin(), hooks.end(),
                           [key](const entry_type& entry) { return entry.key == key; });
    }
    [[nodiscard]] bool is_site_patched() const noexcept { return site_patched; }

    // Entered by the host's own code: no exception may leave it. If a hook throws, the host
    // still gets the original callee's result, calling the callee here if the chain had not.
    static Ret call_hooks() noexcept {
        function_hooker_manager* const manager = live;
        if (manager == nullptr) return Ret{};
        return manager->run_pass();
    }

  private:
    struct entry_type {
        key_type key;
        hook_functor functor;
    };
    using list_type = std::vector<entry_type>;

    // What one pass learns: the original callee's result, for when its chain throws. In the
    // pass's own frame, so that passes on two threads, or one inside another, never share it.
    struct pass_record {
        const function_hooker_manager& manager;
        bool callee_ran = false;
        Ret callee_result{};
    };

    // The next_call of the hook at place `inner` (from 0, the innermost): what lies inside it.
    // Two words, so that the next_call holds it without allocating.
    struct link {
        pass_record* pass;
        std::size_t inner;
        Ret operator()() const { return pass->manager.run_chain(inner, *pass); }
    };

    // The singleton, without counting references: call_hooks must not pay for them.
    static const std::shared_ptr<function_hooker_manager>& instance() {
        static const std::shared_ptr<function_hooker_manager> kept = [] {
            auto made = std::make_shared<function_hooker_manager>();
            live = made.get();
            return made;
        }();
        return kept;
    }

    typename list_type::iterator find(key_type key) noexcept {
        return std::find_if(hooks.begin(), hooks.end(),
                            [key](const entry_type& entry) { return entry.key == key; });
    }

    [[nodiscard]] bool in_pass() const noexcept {
        return passes_running.load(std::memory_order_relaxed) != 0;
    }

    // Diverts the site's CALL to the trampoline; a site that holds anything else is left alone.
    attach_outcome patch(std::uintptr_t site, std::uintptr_t trampoline) {
        if (!os().is_readable(site, sizeof(relative_call))) return attach_outcome::unreadable_site;
        // The saved bytes are the instruction to divert.
        this->capture(site, sizeof(relative_call), true);
        relative_call call{};
        std::memcpy(&call, this->saved_data(), sizeof call);
        const std::uintptr_t callee = relative_destination(site, call.displacement);
        attach_outcome outcome = attach_outcome::attached;
        if (call.opcode != relative_call::opcode_value || callee == 0) {
            outcome = attach_outcome::not_a_relative_call;
        } else if (write_call(site, trampoline) != callee) {
            // Nothing written but, at most, the E8 that was there already.
            outcome = attach_outcome::protection_refused;
        }
        if (outcome != attach_outcome::attached) {
            this->discard();
            return outcome;
        }
        original_target = reinterpret_cast<callee_type>(callee);
        site_patched = true;
        return outcome;
    }

    void restore() noexcept {
        Guard::undo();
        // A write-back the page refused leaves the site calling call_hooks, which then calls
        // the original callee; a later attach must not save that CALL as the original.
        site_patched = this->is_holding();
    }

    Ret call_original_contained() const noexcept {
        return contained([this] { return original_target(); }, Ret{});
    }

    // The hooks at places below `count`, the outermost of them first, then the callee.
    Ret run_chain(std::size_t count, pass_record& pass) const {
        if (count == 0) {
            pass.callee_result = original_target();
            pass.callee_ran = true;
            return pass.callee_result;
        }
        const next_call inner = link{&pass, count - 1};
        return hooks[count - 1].functor(inner);
    }

    Ret run_pass() noexcept {
        passes_running.fetch_add(1, std::memory_order_relaxed);
        pass_record pass{*this};
        bool chain_threw = true;
        Ret result = contained(
            [&] {
                const Ret chain_result = run_chain(hooks.size(), pass);
                chain_threw = false;
                return chain_result;
            },
            Ret{});
        // The chain threw: the host still gets the callee's result, from this pass if the
        // chain had called it, or from a call made now.
        if (chain_threw) result = pass.callee_ran ? pass.callee_result : call_original_contained();
        passes_running.fetch_sub(1, std::memory_order_relaxed);
        return result;
    }

    // The manager that call_hooks serves: the singleton, from its creation to its destruction.
    // A plain pointer, not the static's guarded first-use check, on every pass.
    // NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables): set once, by instance()
    static inline function_hooker_manager* live = nullptr;

    // The callee the site called before it was diverted; until then, one that returns Ret{},
    // so that calling it needs no test.
    using callee_type = Ret (*)();
    static Ret no_callee() { return Ret{}; }
    callee_type original_target = no_callee;
    list_type hooks;
    bool site_patched = false;
    // Passes under way on any thread, one inside another included: while there are any, the
    // list stays as it is.
    std::atomic<int> passes_running{0};
};

}  // namespace injector
