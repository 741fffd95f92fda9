#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <iterator>
#include <list>
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <utility>

#include "injector/attach_outcome.hpp"
#include "injector/host_address.hpp"
#include "injector/os.hpp"
#include "injector/raw_access.hpp"
#include "injector/scoped_basic.hpp"

namespace injector {

// Holds every hook of one call site, owns the site's saved bytes and runs the hooks as a
// chain from call_hooks, the trampoline the patched CALL targets.
template <class Guard, class HookerBase, class Ret, class... Args>
class function_hooker_manager : private Guard {
    static_assert(sizeof...(Args) == 0, "hooked calls with parameters are not supported");

    // The rest of a chain: the hooks attached before the caller's, then the original
    // callee. It names the caller's hook by serial number, not by address, so a hook may keep
    // it after the pass and the list may change meanwhile.
    struct chain_link {
        function_hooker_manager* manager;
        std::uint32_t caller_serial;
        Ret operator()() const { return manager->run_inside(caller_serial); }
    };
    // What std::function keeps inside itself instead of on the heap.
    static_assert(std::is_trivially_copyable<chain_link>::value &&
                      sizeof(chain_link) <= 2 * sizeof(void*),
                  "a chain link must fit into the callable without an allocation");

  public:
    using next_call = std::function<Ret()>;
    using hook_functor = std::function<Ret(next_call)>;
    using key_type = const HookerBase*;

    function_hooker_manager() = default;
    function_hooker_manager(const function_hooker_manager&) = delete;
    function_hooker_manager& operator=(const function_hooker_manager&) = delete;
    // The guard's destructor writes back whatever is still held.
    ~function_hooker_manager() override = default;

    static std::shared_ptr<function_hooker_manager> shared_instance() { return instance(); }

    attach_outcome attach_hook(key_type key, hook_functor functor, std::uintptr_t trampoline) {
        if (!functor) return attach_outcome::empty_functor;
        if (site_patched) {
            set_hook(key, std::move(functor));
            return attach_outcome::attached;
        }
        const std::uintptr_t site = translate_host_address(key->get_site_address());
        if (!os().is_readable(site, sizeof(relative_call))) return attach_outcome::unreadable_site;

        // Before the site is touched: a list that cannot grow leaves it as it was.
        set_hook(key, std::move(functor));
        // The one read of the site: the saved bytes are the instruction to divert.
        this->capture(site, sizeof(relative_call), true);
        relative_call call{};
        std::memcpy(&call, this->saved_data(), sizeof call);
        attach_outcome outcome = attach_outcome::attached;
        if (call.opcode != relative_call::opcode_value) {
            outcome = attach_outcome::not_a_relative_call;
        } else if (!store_call(site, trampoline)) {
            // Only the opcode store can have gone through, and it wrote the E8 that was there.
            outcome = attach_outcome::protection_refused;
        }
        if (outcome != attach_outcome::attached) {
            hook_list.erase(find(key));
            this->discard();
            return outcome;
        }
        original_target = relative_destination(site, call.displacement);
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
        hook_list.push_back(entry_type{key, next_serial, std::move(functor)});
        ++next_serial;
    }

    void detach_hook(key_type key) noexcept {
        const auto entry = find(key);
        if (entry == hook_list.end()) return;
        hook_list.erase(entry);
        if (hook_list.empty()) undo();
    }

    // Relinks the node instead of reinserting it, so moving a hook cannot fail and lose it.
    void move_hook(key_type old_key, key_type new_key) noexcept {
        const auto entry = find(old_key);
        if (entry == hook_list.end()) return;
        const auto existing = find(new_key);
        if (existing != hook_list.end()) {
            existing->functor = std::move(entry->functor);
            hook_list.erase(entry);
            return;
        }
        entry->key = new_key;
        hook_list.splice(hook_list.end(), hook_list, entry);
    }

    void undo() noexcept override {
        if (!site_patched) return;
        hook_list.clear();
        Guard::undo();
        // A write-back the page refused leaves the site calling call_hooks, which then calls
        // the original callee; a later attach must not save that CALL as the original.
        site_patched = this->is_holding();
    }

    bool owns_hook(key_type key) const noexcept { return find(key) != hook_list.end(); }
    bool is_site_patched() const noexcept { return site_patched; }

    // Entered by the host's own code: no exception may leave it. If a hook throws, the host
    // still gets the original callee's result, calling the callee here if the chain had not.
    static Ret call_hooks() noexcept {
        function_hooker_manager* manager = nullptr;
        try {
            manager = instance().get();  // the singleton keeps it alive
        } catch (...) {
            return Ret{};
        }
        return manager->run_pass();
    }

  private:
    struct entry_type {
        key_type key;
        std::uint32_t serial;  // unique in this manager; names the hook to a chain_link
        hook_functor functor;
    };
    using list_type = std::list<entry_type>;

    // Without counting references: call_hooks must not pay for them on every pass.
    static const std::shared_ptr<function_hooker_manager>& instance() {
        static const std::shared_ptr<function_hooker_manager> kept =
            std::make_shared<function_hooker_manager>();
        return kept;
    }

    typename list_type::iterator find(key_type key) noexcept {
        for (auto it = hook_list.begin(); it != hook_list.end(); ++it) {
            if (it->key == key) return it;
        }
        return hook_list.end();
    }

    typename list_type::const_iterator find(key_type key) const noexcept {
        for (auto it = hook_list.begin(); it != hook_list.end(); ++it) {
            if (it->key == key) return it;
        }
        return hook_list.end();
    }

    Ret call_original() const {
        if (original_target == 0) return Ret{};
        return reinterpret_cast<Ret (*)()>(original_target)();
    }

    Ret run_pass() noexcept {
        if (hook_list.empty()) return call_original_contained();
        const std::uint32_t calls_before = original_calls.load(std::memory_order_relaxed);
        try {
            return run_hook(std::prev(hook_list.end()));
        } catch (...) {
        }
        // The chain threw: the host still gets the callee's result, from this pass if the
        // chain had called it, or from a call made now.
        if (original_calls.load(std::memory_order_relaxed) != calls_before) {
            return last_original_result.load(std::memory_order_relaxed);
        }
        return call_original_contained();
    }

    Ret call_original_contained() const noexcept {
        try {
            return call_original();
        } catch (...) {
            return Ret{};
        }
    }

    // Runs a hook where it is stored, with the rest of the chain inside it.
    Ret run_hook(typename list_type::iterator entry) {
        return entry->functor(next_call(chain_link{this, entry->serial}));
    }

    // The next hook inside the caller's, or the original callee when there is none or the
    // caller's hook has gone since it was given its next_call.
    Ret run_inside(std::uint32_t caller_serial) {
        for (auto entry = hook_list.end(); entry != hook_list.begin();) {
            --entry;
            if (entry->serial != caller_serial) continue;
            if (entry == hook_list.begin()) break;
            return run_hook(std::prev(entry));
        }
        const Ret result = call_original();
        // Plain values, no pointer into a pass's frame: a next_call kept and run later, or
        // on another thread, can only leave a stale result here, never write a dead stack.
        last_original_result.store(result, std::memory_order_relaxed);
        original_calls.store(original_calls.load(std::memory_order_relaxed) + 1,
                             std::memory_order_relaxed);
        return result;
    }

    std::uintptr_t original_target = 0;
    list_type hook_list;
    bool site_patched = false;
    std::uint32_t next_serial = 0;
    // What the chain's calls of the original callee left, for a pass whose chain then threw.
    std::atomic<std::uint32_t> original_calls{0};
    std::atomic<Ret> last_original_result{};
};

// One hook on one call site; the hook lives as long as the hooker (or the copy it moved to).
template <class Guard, std::uint32_t DefaultAddress, class FnPtr, class Ret, class... Args>
// A copy takes the hook over, and a move would mean the same, so copying is all there is: with
// no move declared, an rvalue copies too.
// NOLINTNEXTLINE(cppcoreguidelines-special-member-functions)
class function_hooker_base : public scoped_base {
  public:
    using manager_type = function_hooker_manager<Guard, function_hooker_base, Ret, Args...>;
    using next_call = typename manager_type::next_call;
    using hook_functor = typename manager_type::hook_functor;
    using function_pointer = FnPtr;

    explicit function_hooker_base(std::uint32_t address = 0)
        : site_address(DefaultAddress),
          attached(false),
          manager_ref(manager_type::shared_instance()) {
        if (address != 0) site_address = address;
    }

    // The copy takes the hook over, moving it to the end of the chain order.
    function_hooker_base(const function_hooker_base& other)
        : site_address(other.site_address),
          attached(other.attached),
          last_outcome(other.last_outcome),
          manager_ref(other.manager_ref) {
        manager_ref->move_hook(&other, this);
    }
    function_hooker_base& operator=(const function_hooker_base&) = delete;

    ~function_hooker_base() override {
        attached = false;
        manager_ref->detach_hook(this);
    }

    void undo() override {
        attached = false;
        manager_ref->detach_hook(this);
    }

    virtual void attach(hook_functor functor) = 0;

    std::uint32_t get_site_address() const noexcept { return site_address; }
    bool is_attached() const noexcept { return attached; }
    // What the last attach came to; not_tried before the first.
    attach_outcome outcome() const noexcept { return last_outcome; }
    // True while this hooker's hook runs from a patched site.
    bool is_hooking() const noexcept {
        return manager_ref->is_site_patched() && manager_ref->owns_hook(this);
    }

  protected:
    std::uint32_t site_address;
    bool attached;
    attach_outcome last_outcome = attach_outcome::not_tried;
    std::shared_ptr<manager_type> manager_ref;
};

template <class Guard, std::uint32_t DefaultAddress, class Prototype>
class function_hooker;

template <class Guard, std::uint32_t DefaultAddress, class Ret, class... Args>
// NOLINTNEXTLINE(cppcoreguidelines-special-member-functions): copying is its base's, see there
class function_hooker<Guard, DefaultAddress, Ret(Args...)>
    : public function_hooker_base<Guard, DefaultAddress, Ret (*)(Args...), Ret, Args...> {
    using base = function_hooker_base<Guard, DefaultAddress, Ret (*)(Args...), Ret, Args...>;

  public:
    using typename base::hook_functor;
    using typename base::manager_type;
    using typename base::next_call;

    // 0 stands for the default address.
    explicit function_hooker(std::uint32_t address = 0) : base(address) {}
    function_hooker(const function_hooker& other) = default;
    function_hooker& operator=(const function_hooker&) = delete;

    // A refused attach leaves the hooker as it was; an empty functor leaves an earlier hook.
    void attach(hook_functor functor) override {
        const attach_outcome outcome = this->manager_ref->attach_hook(
            this, std::move(functor), reinterpret_cast<std::uintptr_t>(&manager_type::call_hooks));
        this->last_outcome = outcome;
        if (outcome == attach_outcome::attached) this->attached = true;
    }

    // Keeps a copy, which takes this hooker's hook over, until the process exits.
    function_hooker& retain() {
        auto& kept = retained_hookers();
        if (kept.size() >= kept.max_size()) throw std::length_error("list too long");
        kept.emplace_back(*this);
        return kept.back();
    }

    static std::list<function_hooker>& retained_hookers() {
        static std::list<function_hooker> kept;
        return kept;
    }
};

}  // namespace injector
