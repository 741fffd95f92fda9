#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

namespace injector {

// What every chain_function of one result type shares, whatever it takes: the room for the
// callable, the function that calls it and the one that copies, moves or destroys it. One copy
// of this code serves both the hooks and the rest of their chain.
template <class R>
class chain_function_base {
  public:
    // Inside room for the callable, in pointers.
    static constexpr std::size_t inside_pointers = 3;

    chain_function_base(const chain_function_base& other) : invoke(other.invoke) {
        if (other.manage == nullptr) return;
        other.manage(operation::copy, room(), other.room());
        manage = other.manage;
    }
    chain_function_base(chain_function_base&& other) noexcept { take(other); }
    // Copies first: a copy that throws leaves this one as it was.
    chain_function_base& operator=(const chain_function_base& other) {
        if (this != &other) *this = chain_function_base(other);
        return *this;
    }
    chain_function_base& operator=(chain_function_base&& other) noexcept {
        if (this == &other) return *this;
        reset();
        take(other);
        return *this;
    }
    ~chain_function_base() { reset(); }

    explicit operator bool() const noexcept { return manage != nullptr; }

  protected:
    // How a stored callable is copied, moved or destroyed.
    enum class operation { copy, relocate, destroy };
    // The callable, then the address of the argument (null when there is none).
    using invoke_type = R (*)(void* callable, const void* argument);
    using manage_type = void (*)(operation, void* destination, void* source);

    chain_function_base() noexcept = default;

    template <class Stored>
    static constexpr bool stored_inside() {
        return sizeof(Stored) <= sizeof(storage) && alignof(Stored) <= alignof(void*) &&
               std::is_nothrow_move_constructible<Stored>::value;
    }

    template <class Stored, class F>
    void store_inside(F&& callable, invoke_type call) {
        ::new (room()) Stored(std::forward<F>(callable));
        invoke = call;
        manage = &manage_inside<Stored>;
    }
    template <class Stored, class F>
    void store_outside(F&& callable, invoke_type call) {
        using owner = std::unique_ptr<Stored>;
        ::new (room()) owner(std::make_unique<Stored>(std::forward<F>(callable)));
        invoke = call;
        manage = &manage_outside<Stored>;
    }

    template <class Stored>
    static Stored& inside(void* callable) noexcept {
        return *std::launder(static_cast<Stored*>(callable));
    }
    template <class Stored>
    static Stored& outside(void* callable) noexcept {
        return **std::launder(static_cast<std::unique_ptr<Stored>*>(callable));
    }

    [[nodiscard]] void* room() const noexcept { return static_cast<void*>(storage); }
    [[nodiscard]] invoke_type target_call() const noexcept { return invoke; }

  private:
    [[noreturn]] static R call_empty(void* /*callable*/, const void* /*argument*/) {
        throw std::bad_function_call();
    }

    template <class Stored>
    static void manage_inside(operation what, void* destination, void* source) {
        switch (what) {
            case operation::copy:
                ::new (destination) Stored(inside<const Stored>(source));
                return;
            case operation::relocate:
                ::new (destination) Stored(std::move(inside<Stored>(source)));
                inside<Stored>(source).~Stored();
                return;
            case operation::destroy:
                inside<Stored>(destination).~Stored();
                return;
        }
    }
    template <class Stored>
    static void manage_outside(operation what, void* destination, void* source) {
        using owner = std::unique_ptr<Stored>;
        switch (what) {
            case operation::copy:
                ::new (destination) owner(std::make_unique<Stored>(outside<const Stored>(source)));
                return;
            case operation::relocate:
                ::new (destination) owner(std::move(inside<owner>(source)));
                inside<owner>(source).~owner();
                return;
            case operation::destroy:
                inside<owner>(destination).~owner();
                return;
        }
    }

    // Takes the callable of `other`, which is left empty.
    void take(chain_function_base& other) noexcept {
        if (other.manage == nullptr) return;
        other.manage(operation::relocate, room(), other.room());
        invoke = other.invoke;
        manage = other.manage;
        other.invoke = &call_empty;
        other.manage = nullptr;
    }

    void reset() noexcept {
        if (manage == nullptr) return;
        manage(operation::destroy, room(), nullptr);
        invoke = &call_empty;
        manage = nullptr;
    }

    // First, so that the callable's address is the wrapper's own.
    alignas(void*) mutable unsigned char storage[inside_pointers * sizeof(void*)] = {};
    invoke_type invoke = &call_empty;
    manage_type manage = nullptr;  // null exactly when empty
};

template <class Signature>
class chain_function;

// A copyable, type-erased callable, made for hook chains: every call goes through one stored
// function pointer that takes the same two arguments whatever the signature (the callable,
// then the argument's address or a spare null), so a call of one as the last thing another
// does is a jump, and a chain of hooks runs as a row of jumps. Calling needs no test: an empty
// one calls a function that throws std::bad_function_call.
//
// A callable of a few pointers (every hook and link of a chain) lives inside; a larger one, or
// one whose move could throw, on the heap, and a copy clones it. Like std::function, it calls
// the callable as a non-const one, so that the callable may keep state from call to call.
//
// Signature: R() or R(const A&).
template <class R, class... Args>
class chain_function<R(Args...)> : public chain_function_base<R> {
    static_assert(sizeof...(Args) <= 1, "no argument, or one passed by const reference");
    template <class... A>
    struct by_const_reference : std::true_type {};
    template <class A>
    struct by_const_reference<A>
        : std::integral_constant<bool, std::is_reference<A>::value &&
                                           std::is_const<std::remove_reference_t<A>>::value> {};
    static_assert(by_const_reference<Args...>::value, "the one argument is a const reference");

    using base = chain_function_base<R>;

  public:
    chain_function() noexcept = default;

    template <class F, class Stored = std::decay_t<F>,
              class = std::enable_if_t<!std::is_same<Stored, chain_function>::value &&
                                       std::is_copy_constructible<Stored>::value &&
                                       std::is_invocable_r<R, Stored&, Args...>::value>>
    // NOLINTNEXTLINE(bugprone-forwarding-reference-overload): the copy is kept out by the test
    chain_function(F&& callable) noexcept(base::template stored_inside<Stored>() &&
                                          std::is_nothrow_constructible<Stored, F&&>::value) {
        if constexpr (std::is_pointer<Stored>::value) {
            // A null function pointer makes an empty one, as it makes an empty std::function.
            const Stored pointer = callable;
            if (pointer == nullptr) return;
        }
        if constexpr (base::template stored_inside<Stored>()) {
            this->template store_inside<Stored>(std::forward<F>(callable), &invoke_inside<Stored>);
        } else {
            this->template store_outside<Stored>(std::forward<F>(callable),
                                                 &invoke_outside<Stored>);
        }
    }

    R operator()(Args... args) const {
        return this->target_call()(this->room(), address_of(args...));
    }

  private:
    static const void* address_of() noexcept { return nullptr; }
    template <class A>
    static const void* address_of(const A& argument) noexcept {
        return std::addressof(argument);
    }

    // The stored callable, called with the argument the address stands for.
    template <class Stored>
    static R call(Stored& callable, const void* argument) {
        if constexpr (sizeof...(Args) == 0) {
            static_cast<void>(argument);
            return callable();
        } else {
            return callable(*static_cast<const std::remove_reference_t<Args>*>(argument)...);
        }
    }

    template <class Stored>
    static R invoke_inside(void* callable, const void* argument) {
        return call(base::template inside<Stored>(callable), argument);
    }
    template <class Stored>
    static R invoke_outside(void* callable, const void* argument) {
        return call(base::template outside<Stored>(callable), argument);
    }
};

}  // namespace injector
