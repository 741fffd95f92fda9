#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <stdexcept>
#include <utility>

#include "injector/attach_outcome.hpp"
#include "injector/function_hooker_manager.hpp"
#include "injector/scoped_basic.hpp"

namespace injector {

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

    // The copy takes the hook over, moving it to the end of the chain order (while no pass
    // runs: see the manager).
    function_hooker_base(const function_hooker_base& other)
        : site_address(other.site_address),
          attached(false),
          last_outcome(other.last_outcome),
          manager_ref(other.manager_ref) {
        if (manager_ref->move_hook(&other, this) == attach_outcome::moved) {
            attached = other.attached;
        }
    }
    function_hooker_base& operator=(const function_hooker_base&) = delete;

    ~function_hooker_base() override { static_cast<void>(detach()); }

    void undo() override { static_cast<void>(detach()); }

    // Takes this hooker's hook off the site; refused, and the hook kept, while a pass runs.
    attach_outcome detach() noexcept {
        const attach_outcome outcome = manager_ref->detach_hook(this);
        if (outcome != attach_outcome::inside_a_pass) attached = false;
        return outcome;
    }

    virtual void attach(hook_functor functor) = 0;

    [[nodiscard]] std::uint32_t get_site_address() const noexcept { return site_address; }
    [[nodiscard]] bool is_attached() const noexcept { return attached; }
    // What the last attach came to; not_tried before the first.
    [[nodiscard]] attach_outcome outcome() const noexcept { return last_outcome; }
    // True while this hooker's hook runs from a patched site.
    [[nodiscard]] bool is_hooking() const noexcept {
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
