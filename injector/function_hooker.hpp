#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <stdexcept>
#include <utility>

#include "injector/os.hpp"
#include "injector/raw_access.hpp"
#include "injector/scoped_basic.hpp"
#include "plugin/host_version.hpp"

namespace injector {

// Holds every hook of one call site, owns the site's saved bytes and runs the hooks as a
// chain from call_hooks, the trampoline the patched CALL targets.
template <class Guard, class HookerBase, class Ret, class... Args>
class function_hooker_manager : private Guard {
    static_assert(sizeof...(Args) == 0, "hooked calls with parameters are not supported");

  public:
    using next_call = std::function<Ret()>;
    using hook_functor = std::function<Ret(next_call)>;
    using key_type = const HookerBase*;

    function_hooker_manager() = default;
    function_hooker_manager(const function_hooker_manager&) = delete;
    function_hooker_manager& operator=(const function_hooker_manager&) = delete;

    static std::shared_ptr<function_hooker_manager> shared_instance() {
        static const std::shared_ptr<function_hooker_manager> instance =
            std::make_shared<function_hooker_manager>();
        return instance;
    }

    void attach_hook(key_type key, hook_functor functor, std::uintptr_t trampoline) {
        if (!functor) return;
        if (site_patched) {
            set_hook(key, std::move(functor));
            return;
        }
        const std::uintptr_t site = plugin::TranslateHostAddress(key->get_site_address());
        // Only a five-byte relative CALL can be diverted; anything else stays untouched.
        if (!os().is_readable(site, 5)) return;
        std::uint8_t opcode = 0;
        read_raw(site, &opcode, 1, true);
        if (opcode != call_opcode) return;

        set_hook(key, std::move(functor));
        this->capture(site, 5, true);
        original_target = write_call(site, trampoline);
        site_patched = true;
    }

    void set_hook(key_type key, hook_functor functor) {
        const auto entry = find(key);
        if (entry != hook_list.end()) {
            entry->second = std::move(functor);
            return;
        }
        if (hook_list.size() >= hook_list.max_size()) throw std::length_error("list too long");
        hook_list.emplace_back(key, std::move(functor));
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
            existing->second = std::move(entry->second);
            hook_list.erase(entry);
            return;
        }
        entry->first = new_key;
        hook_list.splice(hook_list.end(), hook_list, entry);
    }

    void undo() noexcept override {
        if (!site_patched) return;
        site_patched = false;
        hook_list.clear();
        Guard::undo();
    }

    bool owns_hook(key_type key) const noexcept { return find(key) != hook_list.end(); }
    bool is_site_patched() const noexcept { return site_patched; }

    // Entered by the host's own code: no exception may leave it. If a hook throws, the host
    // still gets the original callee's result, calling the callee here if the chain had not.
    static Ret call_hooks() noexcept {
        pass_state pass;
        try {
            pass.manager = shared_instance().get();  // the singleton keeps it alive
            return pass.manager->run_hooks(pass);
        } catch (...) {
        }
        if (pass.original_called || pass.manager == nullptr) return pass.original_result;
        try {
            return pass.manager->call_original();
        } catch (...) {
            return Ret{};
        }
    }

  private:
    using entry_type = std::pair<key_type, hook_functor>;
    using list_type = std::list<entry_type>;

    static constexpr std::uint8_t call_opcode = 0xE8;

    // What one pass through the site learnt about the original callee.
    struct pass_state {
        function_hooker_manager* manager = nullptr;
        bool original_called = false;
        Ret original_result{};
    };

    typename list_type::iterator find(key_type key) noexcept {
        for (auto it = hook_list.begin(); it != hook_list.end(); ++it) {
            if (it->first == key) return it;
        }
        return hook_list.end();
    }

    typename list_type::const_iterator find(key_type key) const noexcept {
        for (auto it = hook_list.begin(); it != hook_list.end(); ++it) {
            if (it->first == key) return it;
        }
        return hook_list.end();
    }

    Ret call_original() const {
        if (original_target == 0) return Ret{};
        return reinterpret_cast<Ret (*)()>(original_target)();
    }

    Ret run_hooks(pass_state& pass) {
        if (hook_list.empty()) return call_original();
        // One pointer only: small enough to live inside the function object, no heap.
        next_call original_call = [state = &pass]() -> Ret {
            Ret result = state->manager->call_original();
            state->original_result = result;
            state->original_called = true;
            return result;
        };
        if (hook_list.size() == 1) return hook_list.front().second(std::move(original_call));

        next_call chain = std::move(original_call);
        for (const entry_type& entry : hook_list) {
            chain = [functor = entry.second, inner = std::move(chain)]() -> Ret {
                return functor(inner);
            };
        }
        return chain();
    }

    std::uintptr_t original_target = 0;
    list_type hook_list;
    bool site_patched = false;
};

// One hook on one call site; the hook lives as long as the hooker (or the copy it moved to).
template <class Guard, std::uint32_t DefaultAddress, class FnPtr, class Ret, class... Args>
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
    // True while this hooker's hook runs from a patched site.
    bool is_hooking() const noexcept {
        return manager_ref->is_site_patched() && manager_ref->owns_hook(this);
    }

  protected:
    std::uint32_t site_address;
    bool attached;
    std::shared_ptr<manager_type> manager_ref;
};

template <class Guard, std::uint32_t DefaultAddress, class Prototype>
class function_hooker;

template <class Guard, std::uint32_t DefaultAddress, class Ret, class... Args>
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

    void attach(hook_functor functor) override {
        if (!functor) return;
        this->attached = true;
        this->manager_ref->attach_hook(this, std::move(functor),
                                       reinterpret_cast<std::uintptr_t>(&manager_type::call_hooks));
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
