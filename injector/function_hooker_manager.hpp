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
// chain from call_hooks, the trampoline the patched CALL targets.
//
// The hooks run on one thread at a time: the one that owns the site, first the first thread
// through it. Another thread takes the site over once the owner has not come through for about
// a second while that thread does, so a loading thread that ends or idles, or a game loop that
// moves, never takes the hooks with it. Any thread that does not own the site gets the
// original callee's result and runs no hook, so what the hooks keep from pass to pass is never
// touched by two threads.
//
// A hook may change the list while it runs: the running pass goes on with the list it started
// with. An attach takes effect at the next pass; a hook detached or moved during a pass is
// taken out or moved once the pass has ended, so no hook's code goes while it runs.
template <class Guard, class HookerBase, class Ret, class... Args>
class function_hooker_manager : private Guard {
    static_assert(sizeof...(Args) == 0, "hooked calls with parameters are not supported");

  public:
    using next_call = std::function<Ret()>;
    // A hook gets its next_call by reference: each entry keeps the one it is handed, built when
    // the list changes, so a pass builds and destroys none. A hook that wants to keep it copies
    // it.
    using hook_functor = std::function<Ret(const next_call&)>;
    using key_type = const HookerBase*;

    // How long the owner may stay away while another thread comes through, in milliseconds.
    static constexpr std::uint32_t owner_silence_ms = 1000;

    function_hooker_manager() = default;
    function_hooker_manager(const function_hooker_manager&) = delete;
    function_hooker_manager& operator=(const function_hooker_manager&) = delete;
    // The guard's destructor writes back whatever is still held.
    ~function_hooker_manager() override {
        if (live == this) live = nullptr;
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

        // Before the site is touched: a list that cannot grow leaves it as it was. No pass runs
        // through a site not yet patched, so the list is changed in place.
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
            hooks->erase(find(key));
            relink();
            this->discard();
            return outcome;
        }
        original_target = reinterpret_cast<callee_type>(callee);
        site_patched = true;
        return outcome;
    }

    // During a pass the change goes into a copy of the list, which the next pass runs.
    void set_hook(key_type key, hook_functor functor) {
        if (in_pass()) {
            auto changed = std::make_unique<list_type>(*hooks);
            retired.reserve(retired.size() + 1);
            put_hook(*changed, key, std::move(functor));
            retired.push_back(std::move(hooks));
            hooks = std::move(changed);
        } else {
            put_hook(*hooks, key, std::move(functor));
        }
        relink();
    }

    void detach_hook(key_type key) noexcept {
        const auto entry = find(key);
        if (entry == hooks->end()) return;
        if (in_pass()) {
            entry->leaving = true;
            changes_waiting = true;
            return;
        }
        hooks->erase(entry);
        relink();
        if (hooks->empty()) undo();
    }

    // Moves the entry within the list instead of reinserting it, so moving a hook cannot fail
    // and lose it.
    void move_hook(key_type old_key, key_type new_key) noexcept {
        const auto entry = find(old_key);
        if (entry == hooks->end()) return;
        const auto existing = find(new_key);
        if (existing != hooks->end()) {
            // The new key's own hook gives way to the moved one; at once only outside a pass.
            if (in_pass()) {
                existing->leaving = true;
                entry->key = new_key;
                entry->to_the_end = true;
                changes_waiting = true;
                return;
            }
            existing->functor = std::move(entry->functor);
            hooks->erase(entry);
            relink();
            return;
        }
        entry->key = new_key;
        if (in_pass()) {
            entry->to_the_end = true;
            changes_waiting = true;
            return;
        }
        std::rotate(entry, entry + 1, hooks->end());
        relink();
    }

    void undo() noexcept override {
        if (!site_patched) return;
        if (in_pass()) {
            for (entry_type& entry : *hooks) entry.leaving = true;
            changes_waiting = true;
            return;
        }
        hooks->clear();
        relink();
        Guard::undo();
        // A write-back the page refused leaves the site calling call_hooks, which then calls
        // the original callee; a later attach must not save that CALL as the original.
        site_patched = this->is_holding();
    }

    [[nodiscard]] bool owns_hook(key_type key) const noexcept {
        return std::any_of(hooks->begin(), hooks->end(), [key](const entry_type& entry) {
            return entry.key == key && !entry.leaving;
        });
    }
    [[nodiscard]] bool is_site_patched() const noexcept { return site_patched; }

    // Entered by the host's own code: no exception may leave it. If a hook throws, the host
    // still gets the original callee's result, calling the callee here if the chain had not.
    // Defined below the class, not in it: a user may build the code of every pass in a unit of
    // its own (an explicit instantiation) while the rest is built where it is used.
    static Ret call_hooks() noexcept;

  private:
    struct entry_type {
        hook_functor functor;
        next_call inner;  // what the hook is handed: the rest of the chain from its place
        key_type key = nullptr;
        std::uint32_t serial = 0;  // unique in this manager; names the hook to a chain_link
        bool leaving = false;      // detached during a pass: taken out when it ends
        bool to_the_end = false;   // moved during a pass: goes to the end when it ends
    };
    // Positions fit a chain_link's 32 bits: so does every size on this 32-bit target.
    using list_type = std::vector<entry_type>;

    // The rest of a chain from one hook's place: the hook inside the caller's. It names the
    // caller by its place and serial in the list that the pass runs, so it finds it at once
    // while the list is as it was made, and by its serial once it changed; a next_call kept past
    // a change of the list thus never reaches a moved entry or a dead manager.
    struct chain_link {
        std::uint32_t caller_serial;
        std::uint32_t caller_place;
        Ret operator()() const {
            function_hooker_manager* const manager = live;
            if (manager == nullptr) return Ret{};
            const list_type& list = *manager->current_pass->list;
            std::size_t place = caller_place;
            if (place >= list.size() || list[place].serial != caller_serial) {
                place = 0;
                while (place < list.size() && list[place].serial != caller_serial) ++place;
            }
            if (place == 0 || place >= list.size()) return original_call{}();
            const entry_type& next = list[place - 1];
            return next.functor(next.inner);
        }
    };

    // The innermost hook's next_call: the original callee, found at the moment of the call.
    struct original_call {
        Ret operator()() const {
            function_hooker_manager* const manager = live;
            if (manager == nullptr) return Ret{};
            const Ret result = manager->original_target();
            // The pass running now learns of it; a next_call kept from an earlier pass and run
            // outside any tells the idle record, which no one reads.
            pass_record* const pass = manager->current_pass;
            pass->callee_result = result;
            pass->callee_ran = true;
            return result;
        }
    };

    // What one pass runs and learns: the list it started with, which its links follow, and the
    // original callee's result, for when its chain throws. Kept in the pass's own frame and
    // reached only while that pass runs.
    struct pass_record {
        const list_type* list;
        bool callee_ran = false;
        Ret callee_result{};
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
        return std::find_if(hooks->begin(), hooks->end(), [key](const entry_type& entry) {
            return entry.key == key && !entry.leaving;
        });
    }

    void put_hook(list_type& list, key_type key, hook_functor functor) {
        const auto entry = std::find_if(list.begin(), list.end(), [key](const entry_type& e) {
            return e.key == key && !e.leaving;
        });
        if (entry != list.end()) {
            entry->functor = std::move(functor);
            return;
        }
        if (list.size() >= list.max_size()) throw std::length_error("list too long");
        list.push_back(entry_type{std::move(functor), next_call{}, key, next_serial});
        ++next_serial;
    }

    // Gives every entry the next_call of its place: the innermost the original callee, each
    // other one a link to the hook inside it. Both are small enough to live inside the
    // next_call, so this neither allocates nor throws. Defined below the class: where it is
    // built is where the code of the next_calls, which every pass runs, is built.
    void relink() noexcept;

    // Once the last pass running has ended: what hooks asked for during it.
    void finish_changes() noexcept {
        changes_waiting = false;
        retired.clear();
        idle_record.list = hooks.get();
        list_type& list = *hooks;
        const auto ends = std::stable_partition(list.begin(), list.end(),
                                                [](const entry_type& e) { return !e.to_the_end; });
        for (auto entry = ends; entry != list.end(); ++entry) entry->to_the_end = false;
        list.erase(
            std::remove_if(list.begin(), list.end(), [](const entry_type& e) { return e.leaving; }),
            list.end());
        relink();
        if (list.empty()) undo();
    }

    Ret call_original() const { return original_target(); }

    Ret call_original_contained() const noexcept {
        return contained([this] { return call_original(); }, Ret{});
    }

    // Whether this thread's pass runs the hooks. The owner's pass takes the free claim, which
    // holds the owner's id, in one exchange: that fails once another thread took the site over.
    // A thread becomes the owner only while it holds the claim, and only the holder gives it
    // back: so two threads never run hooks at once, and no thread ever waits for another.
    bool enter(std::uint32_t thread) noexcept {
        std::uint32_t free = thread;
        if (!claim.compare_exchange_strong(free, 0, std::memory_order_acquire)) {
            return enter_otherwise(thread);
        }
        inside.store(thread, std::memory_order_relaxed);
        owner_passes.fetch_add(1, std::memory_order_relaxed);
        return true;
    }

    // Once the outermost pass has ended: the claim free again, for its owner (the holder).
    void leave() noexcept {
        inside.store(0, std::memory_order_relaxed);
        claim.store(owner.load(std::memory_order_relaxed), std::memory_order_release);
    }

    // Off the owner's path: a pass within a pass, the first pass of all, or another thread's.
    // Defined below the class, so that it stays out of line: call_hooks then keeps no registers
    // across calls for it, which the owner's every pass would save and restore.
    bool enter_otherwise(std::uint32_t thread) noexcept;

    // For a thread that does not own the site: true when the owner's passes have not moved for
    // owner_silence_ms of this thread's passes.
    bool owner_gone_quiet() noexcept {
        const std::uint32_t now = os().milliseconds();
        const std::uint32_t passes = owner_passes.load(std::memory_order_relaxed);
        std::uint64_t seen = quiet_since.load(std::memory_order_relaxed);
        if (static_cast<std::uint32_t>(seen >> passes_shift) != passes) {
            // Moved since last seen: the silence starts now. Losing the race to another
            // watcher that saw the same is as good.
            quiet_since.compare_exchange_strong(seen, std::uint64_t{passes} << passes_shift | now,
                                                std::memory_order_relaxed);
            return false;
        }
        return now - static_cast<std::uint32_t>(seen) >= owner_silence_ms;
    }

    Ret run_pass() noexcept {
        if (!enter(os().current_thread())) return call_original_contained();
        pass_record record{hooks.get()};
        pass_record* const outer = current_pass;
        current_pass = &record;
        const Ret result = run_chain(*record.list, record);
        current_pass = outer;
        if (outer == &idle_record) {
            if (changes_waiting) finish_changes();
            leave();
        }
        return result;
    }

    // True while a pass runs on the thread inside, which is the only one that changes the list
    // then: a hook of that pass.
    [[nodiscard]] bool in_pass() const noexcept { return current_pass != &idle_record; }

    Ret run_chain(const list_type& list, const pass_record& record) noexcept {
        if (list.empty()) return call_original_contained();
        bool chain_threw = true;
        const Ret result = contained(
            [&] {
                // The outermost hook, with the rest of the chain its entry keeps.
                const entry_type& last = list.back();
                const Ret chain_result = last.functor(last.inner);
                chain_threw = false;
                return chain_result;
            },
            Ret{});
        if (!chain_threw) return result;
        // The chain threw: the host still gets the callee's result, from this pass if the
        // chain had called it, or from a call made now.
        if (record.callee_ran) return record.callee_result;
        return call_original_contained();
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
    // The list that the next pass runs; lists replaced during a pass are kept until it ends.
    std::unique_ptr<list_type> hooks = std::make_unique<list_type>();
    std::vector<std::unique_ptr<list_type>> retired;
    bool site_patched = false;
    bool changes_waiting = false;
    std::uint32_t next_serial = 0;
    // The running pass's record (a hook may run the site again: passes nest), or the idle one
    // between passes, whose list is the current one: never null, so the links and the original
    // call use it without a test.
    pass_record idle_record{hooks.get()};
    pass_record* current_pass = &idle_record;

    // The thread that owns the site (0: none yet); the claim: the owner's id while no pass runs,
    // 0 while one does (and until the first thread through, which takes the site by its owner,
    // ends its first pass); the thread inside a pass now (0: none), which only that thread
    // writes, so that it knows a pass within its own; the owner's passes so far, and what
    // another thread last saw of them: the count in the high half, when it saw it first in the
    // low one. All are thread ids of the system, never 0.
    std::atomic<std::uint32_t> owner{0};
    std::atomic<std::uint32_t> claim{0};
    std::atomic<std::uint32_t> inside{0};
    std::atomic<std::uint32_t> owner_passes{0};
    std::atomic<std::uint64_t> quiet_since{0};
    static constexpr unsigned passes_shift = 32;
    static_assert(std::atomic<std::uint64_t>::is_always_lock_free,
                  "the frame path takes no lock, not even inside an atomic");
};

template <class Guard, class HookerBase, class Ret, class... Args>
bool function_hooker_manager<Guard, HookerBase, Ret, Args...>::enter_otherwise(
    std::uint32_t thread) noexcept {
    if (inside.load(std::memory_order_relaxed) == thread) return true;  // a pass within one
    std::uint32_t owner_now = owner.load(std::memory_order_relaxed);
    if (owner_now == 0) {
        // The first pass of all: its thread owns the site and holds the claim, 0 from the start.
        if (!owner.compare_exchange_strong(owner_now, thread, std::memory_order_acquire)) {
            return false;
        }
    } else {
        if (owner_now == thread || !owner_gone_quiet()) return false;
        // Free, and still the owner that went quiet: then this thread holds it and owns the site.
        if (!claim.compare_exchange_strong(owner_now, 0, std::memory_order_acquire)) return false;
        owner.store(thread, std::memory_order_relaxed);
    }
    inside.store(thread, std::memory_order_relaxed);
    owner_passes.fetch_add(1, std::memory_order_relaxed);
    return true;
}

template <class Guard, class HookerBase, class Ret, class... Args>
void function_hooker_manager<Guard, HookerBase, Ret, Args...>::relink() noexcept {
    if (!in_pass()) idle_record.list = hooks.get();
    for (std::size_t place = 0; place < hooks->size(); ++place) {
        entry_type& entry = (*hooks)[place];
        if (place == 0) {
            entry.inner = original_call{};
        } else {
            entry.inner = chain_link{entry.serial, static_cast<std::uint32_t>(place)};
        }
    }
}

template <class Guard, class HookerBase, class Ret, class... Args>
Ret function_hooker_manager<Guard, HookerBase, Ret, Args...>::call_hooks() noexcept {
    function_hooker_manager* const manager = live;
    if (manager == nullptr) return Ret{};
    return manager->run_pass();
}

}  // namespace injector
