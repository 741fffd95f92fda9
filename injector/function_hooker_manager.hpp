#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

#include "injector/attach_outcome.hpp"
#include "injector/chain_function.hpp"
#include "injector/contained.hpp"
#include "injector/host_address.hpp"
#include "injector/os.hpp"
#include "injector/raw_access.hpp"
#include "injector/x86_encodings.hpp"

namespace injector {

// Holds every hook of one call site, owns the site's saved bytes and runs the hooks as a
// chain from call_hooks, the trampoline the patched CALL targets.
//
// The hooks run on one thread: the first one that passes through the site, the host's own.
// Any other thread that comes through gets the original callee's result and runs no hook, so
// what the hooks keep from pass to pass is never touched by two threads.
template <class Guard, class HookerBase, class Ret, class... Args>
class function_hooker_manager : private Guard {
    static_assert(sizeof...(Args) == 0, "hooked calls with parameters are not supported");

    struct entry_type;

    // The rest of a chain, as a hook's next_call holds it: the entry of the hook inside the
    // caller's, the list's generation it was made in, and the caller's serial number. While
    // the generation is the list's, the entry is where it was and runs at once: one compare,
    // then a jump into the next hook. A next_call kept past a change of the list finds its
    // caller by serial instead, so it can never reach a moved entry or a dead manager.
    struct chain_link {
        const entry_type* inner_entry;
        std::uint32_t made_in;
        std::uint32_t caller_serial;
    };
    // Each of the first places in a chain runs link code of its own, so that each jump into a
    // hook is made from code that always jumps to the same hook, which a processor predicts;
    // one jump shared by every link of a long chain changes its target at each step, and is
    // mispredicted once the chain is long. Places beyond share the last one's code.
    static constexpr std::uint32_t own_link_places = 8;
    template <std::uint32_t Place>
    struct chain_link_at : chain_link {
        Ret operator()() const {
            if (this->made_in == generation) {
                return this->inner_entry->functor(this->inner_entry->inner);
            }
            // The place, where the lookup starts, also keeps the links' code from being folded
            // into one.
            return stale_link_path(this->caller_serial, Place);
        }
    };
    // Kept inside the next_call: a pass makes no allocation.
    static_assert(std::is_trivially_copyable<chain_link_at<1>>::value &&
                      sizeof(chain_link_at<1>) <=
                          chain_function<Ret()>::inside_pointers * sizeof(void*),
                  "a chain link must fit into the callable without an allocation");

    // The innermost hook's next_call: the original callee, found at the moment of the call.
    // All of it here, in one piece, so that every frame runs it in line where it is called.
    struct original_call {
        Ret operator()() const {
            function_hooker_manager* const manager = live;
            if (manager == nullptr) return Ret{};
            const Ret result = manager->original_target();
            // The pass running now learns of it; a next_call kept from an earlier pass and run
            // outside any tells the idle record, which no one reads.
            pass_record* const pass = manager->current_pass.load(std::memory_order_relaxed);
            pass->callee_result.store(result, std::memory_order_relaxed);
            pass->callee_ran.store(true, std::memory_order_relaxed);
            return result;
        }
    };

    // What one pass learns of the original callee, for when its chain throws: kept in the
    // pass's own frame and reached only while that pass runs. Every pass makes one, so the
    // result is left unset until the callee writes it.
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-member-init): written before it is read
    struct pass_record {
        std::atomic<bool> callee_ran{false};
        std::atomic<Ret> callee_result;  // left unset: read only once callee_ran is set
    };

  public:
    using next_call = chain_function<Ret()>;
    // A hook gets its next_call by reference: each entry keeps the one it is handed, built when
    // the list changes, so a pass builds and destroys none. A hook that wants to keep it copies
    // it.
    using hook_functor = chain_function<Ret(const next_call&)>;
    using key_type = const HookerBase*;

    function_hooker_manager() = default;
    function_hooker_manager(const function_hooker_manager&) = delete;
    function_hooker_manager& operator=(const function_hooker_manager&) = delete;
    // The guard's destructor writes back whatever is still held.
    ~function_hooker_manager() override {
        if (live == this) {
            live = nullptr;
            stale_link_path = no_manager_left;
        }
        ++generation;  // every link made so far is stale
    }

    static std::shared_ptr<function_hooker_manager> shared_instance() { return instance(); }

    [[nodiscard]] attach_outcome attach_hook(key_type key, hook_functor functor,
                                             std::uintptr_t trampoline) {
        if (!functor) return attach_outcome::empty_functor;
        if (site_patched) {
            set_hook(key, std::move(functor));
            return attach_outcome::attached;
        }
        const std::uintptr_t site = translate_host_address(key->get_site_address());
        if (!os().is_readable(site, sizeof(relative_call))) return attach_outcome::unreadable_site;

        // Before the site is touched: a list that cannot grow leaves it as it was.
        set_hook(key, std::move(functor));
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
            hook_list.erase(find(key));
            relink();
            this->discard();
            return outcome;
        }
        original_target = reinterpret_cast<callee_type>(callee);
        site_patched = true;
        return outcome;
    }

    void set_hook(key_type key, hook_functor functor) {
        const auto entry = find(key);
        if (entry != hook_list.end()) {
            entry->functor = std::move(functor);
            return;
        }
        if (hook_list.size() >= hook_list.max_size()) throw std::length_error("list too long");
        hook_list.push_back(entry_type{std::move(functor), next_call{}, key, next_serial});
        ++next_serial;
        relink();
    }

    void detach_hook(key_type key) noexcept {
        const auto entry = find(key);
        if (entry == hook_list.end()) return;
        hook_list.erase(entry);
        relink();
        if (hook_list.empty()) undo();
    }

    // Moves the entry within the list instead of reinserting it, so moving a hook cannot fail
    // and lose it.
    void move_hook(key_type old_key, key_type new_key) noexcept {
        const auto entry = find(old_key);
        if (entry == hook_list.end()) return;
        const auto existing = find(new_key);
        if (existing != hook_list.end()) {
            existing->functor = std::move(entry->functor);
            hook_list.erase(entry);
            relink();
            return;
        }
        entry->key = new_key;
        std::rotate(entry, entry + 1, hook_list.end());
        relink();
    }

    void undo() noexcept override {
        if (!site_patched) return;
        hook_list.clear();
        relink();
        Guard::undo();
        // A write-back the page refused leaves the site calling call_hooks, which then calls
        // the original callee; a later attach must not save that CALL as the original.
        site_patched = this->is_holding();
    }

    [[nodiscard]] bool owns_hook(key_type key) const noexcept {
        return find(key) != hook_list.end();
    }
    [[nodiscard]] bool is_site_patched() const noexcept { return site_patched; }

    // Entered by the host's own code: no exception may leave it. If a hook throws, the host
    // still gets the original callee's result, calling the callee here if the chain had not.
    // Defined below the class, not in it: a user may build the code of every pass in a unit of
    // its own (an explicit instantiation) while the rest is built where it is used.
    static Ret call_hooks() noexcept;

  private:
    // The functor first: where the entry is is where the pass finds the hook to call.
    struct entry_type {
        hook_functor functor;
        next_call inner;  // what the hook is handed: the rest of the chain from its place
        key_type key;
        std::uint32_t serial;  // unique in this manager; names the hook to a chain_link
    };
    // Positions fit a chain_link's 32 bits: so does every size on this 32-bit target.
    using list_type = std::vector<entry_type>;

    // The singleton, without counting references: call_hooks must not pay for them.
    static const std::shared_ptr<function_hooker_manager>& instance() {
        static const std::shared_ptr<function_hooker_manager> kept = [] {
            auto made = std::make_shared<function_hooker_manager>();
            live = made.get();
            stale_link_path = run_inside_changed;
            return made;
        }();
        return kept;
    }

    typename list_type::iterator find(key_type key) noexcept {
        return std::find_if(hook_list.begin(), hook_list.end(),
                            [key](const entry_type& entry) { return entry.key == key; });
    }

    typename list_type::const_iterator find(key_type key) const noexcept {
        return std::find_if(hook_list.begin(), hook_list.end(),
                            [key](const entry_type& entry) { return entry.key == key; });
    }

    // Gives every entry the next_call of its place: the innermost the original callee, each
    // other one a link to the hook inside it. Run whenever positions change; a next_call of
    // this size is built in place and cannot throw. Defined below the class: where it is built
    // is where the code of the next_calls, which every pass runs, is built.
    void relink() noexcept;

    template <std::uint32_t Place>
    static next_call link_of_place(const chain_link& link) noexcept {
        return next_call(chain_link_at<Place>{link});
    }
    // The next_call of a link at `position` (from 1), with its place's own code.
    template <std::uint32_t... Places>
    static next_call link_at(std::uint32_t position, const chain_link& link,
                             std::integer_sequence<std::uint32_t, Places...> /*places*/) noexcept {
        using maker = next_call (*)(const chain_link&) noexcept;
        static constexpr std::array<maker, sizeof...(Places)> makers = {
            &link_of_place<Places + 1>...};
        // NOLINTNEXTLINE(cppcoreguidelines-pro-bounds-constant-array-index): from 0 to size - 1
        return makers[std::min(position, own_link_places) - 1](link);
    }

    Ret call_original() const { return original_target(); }

    Ret call_original_contained() const noexcept {
        return contained([this] { return call_original(); }, Ret{});
    }

    // Not on the hooks' thread's stack: the first pass of all claims the hooks for its thread;
    // any other thread gets the callee's result as if the site were not hooked.
    bool claim_for_this_thread(std::uintptr_t frame) noexcept {
        if (claimed.load(std::memory_order_relaxed)) return false;
        const stack_range range = current_stack_range();
        if (range.size == 0 || frame - range.low >= range.size) return false;
        // Set whatever it was: a thread that finds it set already lost the claim.
        if (claimed.exchange(true, std::memory_order_relaxed)) return false;
        // Another thread that reads these half written sees no stack of its own in them, and
        // finds the hooks claimed.
        hook_stack_low.store(range.low, std::memory_order_relaxed);
        hook_stack_size.store(range.size, std::memory_order_relaxed);
        return true;
    }

    Ret run_pass() noexcept {
        pass_record record;
        // Which thread this is shows in where its frame lies: each thread has a stack of its
        // own. This is the frame path's one compare for the threads, and it asks the system
        // nothing.
        const auto frame = reinterpret_cast<std::uintptr_t>(&record);
        if (frame - hook_stack_low.load(std::memory_order_relaxed) >=
                hook_stack_size.load(std::memory_order_relaxed) &&
            !claim_for_this_thread(frame)) {
            return call_original_contained();
        }
        const entry_type* const last = outermost;
        if (last == nullptr) return call_original_contained();
        // A hook may run the site again from inside its pass: each pass keeps its own record.
        pass_record* const outer = current_pass.load(std::memory_order_relaxed);
        current_pass.store(&record, std::memory_order_relaxed);
        bool chain_threw = true;
        const Ret result = contained(
            [&] {
                // The outermost hook, with the rest of the chain its entry keeps.
                const Ret chain_result = last->functor(last->inner);
                chain_threw = false;
                return chain_result;
            },
            Ret{});
        current_pass.store(outer, std::memory_order_relaxed);
        if (!chain_threw) return result;
        // The chain threw: the host still gets the callee's result, from this pass if the
        // chain had called it, or from a call made now.
        if (record.callee_ran.load(std::memory_order_relaxed)) {
            return record.callee_result.load(std::memory_order_relaxed);
        }
        return call_original_contained();
    }

    // The list changed since the caller got its link: look the caller up, and run the hook
    // inside it now, or the original callee when there is none or the caller has gone.
    static Ret run_inside_changed(std::uint32_t caller_serial, std::uint32_t place) {
        const list_type& hooks = live->hook_list;
        std::size_t position =
            place < hooks.size() && hooks[place].serial == caller_serial ? place : 0;
        while (position < hooks.size() && hooks[position].serial != caller_serial) ++position;
        if (position > 0 && position < hooks.size()) {
            const entry_type& next = hooks[position - 1];
            return next.functor(next.inner);
        }
        return original_call{}();
    }

    // The manager that call_hooks serves: the singleton, from its creation to its destruction.
    // A plain pointer, not the static's guarded first-use check, on every pass.
    // NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables): set once, by instance()
    static inline function_hooker_manager* live = nullptr;
    // Changes whenever an entry may have moved (every relink) and when a manager goes: a link
    // made in the current generation points at a live entry. 2^32 relinks, of hooks attached at
    // start-up and removed at exit, would be needed to meet an old value again.
    // NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables): the links' one test
    static inline std::uint32_t generation = 0;
    // Where a stale link goes: run_inside_changed while the manager lives, no_manager_left once
    // it has gone. A pointer set at run time, so that the lookup stays out of the link's code:
    // the fast path then needs no register saved, and is a compare and a jump.
    static Ret no_manager_left(std::uint32_t /*caller_serial*/, std::uint32_t /*place*/) {
        return Ret{};
    }
    // NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables): set with live
    static inline Ret (*stale_link_path)(std::uint32_t, std::uint32_t) = no_manager_left;

    // The callee the site called before it was diverted; until then, one that returns Ret{},
    // so that calling it needs no test.
    using callee_type = Ret (*)();
    static Ret no_callee() { return Ret{}; }
    callee_type original_target = no_callee;
    list_type hook_list;
    // hook_list's last entry as of the last relink, or null when it is empty: the pass's one
    // load for both.
    const entry_type* outermost = nullptr;
    bool site_patched = false;
    std::uint32_t next_serial = 0;
    // The stack of the thread the hooks run on; empty until the first pass claims it.
    std::atomic<std::uintptr_t> hook_stack_low{0};
    std::atomic<std::uintptr_t> hook_stack_size{0};
    std::atomic<bool> claimed{false};
    // The running pass's record, or the idle one between passes: never null, so the original
    // call writes it without a test.
    pass_record idle_record;
    std::atomic<pass_record*> current_pass{&idle_record};
};

template <class Guard, class HookerBase, class Ret, class... Args>
void function_hooker_manager<Guard, HookerBase, Ret, Args...>::relink() noexcept {
    ++generation;
    outermost = hook_list.empty() ? nullptr : &hook_list.back();
    for (std::size_t position = 0; position < hook_list.size(); ++position) {
        entry_type& entry = hook_list[position];
        entry.inner = position == 0
                          ? next_call(original_call{})
                          : link_at(static_cast<std::uint32_t>(position),
                                    chain_link{&hook_list[position - 1], generation, entry.serial},
                                    std::make_integer_sequence<std::uint32_t, own_link_places>{});
    }
}

template <class Guard, class HookerBase, class Ret, class... Args>
Ret function_hooker_manager<Guard, HookerBase, Ret, Args...>::call_hooks() noexcept {
    function_hooker_manager* const manager = live;
    if (manager == nullptr) return Ret{};
    return manager->run_pass();
}

}  // namespace injector
