#include "injector/chain_function.hpp"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <utility>

#include "tests/support/allocation_counter.hpp"

using support::AllocationCount;

namespace {

using Call = injector::chain_function<int()>;
using Hook = injector::chain_function<int(const Call&)>;

// Counts the callables alive, so that a leak or a double destruction shows.
int gAlive = 0;

// A callable that counts up from `start` on each call, with `Ballast` pointers besides its
// count.
template <std::size_t Ballast, bool NothrowMove = true>
struct Counter {
    explicit Counter(int start) : count(std::make_shared<int>(start)) { ++gAlive; }
    Counter(const Counter& other) : count(std::make_shared<int>(*other.count)) { ++gAlive; }
    Counter(Counter&& other) noexcept(NothrowMove) : count(std::move(other.count)) { ++gAlive; }
    Counter& operator=(const Counter&) = delete;
    Counter& operator=(Counter&&) = delete;
    ~Counter() { --gAlive; }

    int operator()() { return ++*count; }

    std::shared_ptr<int> count;  // its own copy of the count: copies count apart
    std::array<void*, Ballast> ballast{};
};
using SmallCounter = Counter<1>;  // three pointers in all
using LargeCounter = Counter<8>;
// Small, but moving it might throw, and a wrapper's move must not.
using ThrowingMoveCounter = Counter<1, false>;

// A callable whose copy fails: a copy of a wrapper holding it must leave the target untouched.
struct FailingCopy {
    FailingCopy() = default;
    FailingCopy(const FailingCopy& /*other*/) { throw std::runtime_error("no copy"); }
    FailingCopy(FailingCopy&&) noexcept = default;
    FailingCopy& operator=(const FailingCopy&) = delete;
    FailingCopy& operator=(FailingCopy&&) = delete;
    ~FailingCopy() = default;
    int operator()() const { return 99; }
};

class ChainFunctionTest : public ::testing::Test {
  protected:
    ChainFunctionTest() { gAlive = 0; }
    ~ChainFunctionTest() override { EXPECT_EQ(gAlive, 0) << "a callable leaked or died twice"; }
    ChainFunctionTest(const ChainFunctionTest&) = delete;
    ChainFunctionTest& operator=(const ChainFunctionTest&) = delete;
};

TEST_F(ChainFunctionTest, EmptyOneIsFalseAndItsCallThrows) {
    const Call call;
    const Hook hook;
    EXPECT_FALSE(call);
    EXPECT_FALSE(hook);
    EXPECT_THROW(call(), std::bad_function_call);
    EXPECT_THROW(hook(call), std::bad_function_call);
    const Call copy(call);
    EXPECT_FALSE(copy);
    EXPECT_THROW(copy(), std::bad_function_call);
}

int Seven() {
    return 7;
}

// A function pointer is held like any callable, a null one not at all.
TEST_F(ChainFunctionTest, NullFunctionPointerMakesAnEmptyOne) {
    int (*const none)() = nullptr;
    const Call fromNull{none};
    EXPECT_FALSE(fromNull);
    EXPECT_THROW(fromNull(), std::bad_function_call);
    const Call fromFunction{Seven};
    EXPECT_TRUE(fromFunction);
    EXPECT_EQ(fromFunction(), 7);
}

// Where a callable is kept shows in the allocations of making and copying the wrapper.
template <class Callable>
void ExpectStoredWhere(const char* name, std::int64_t allocationsPerCopy) {
    const std::int64_t start = AllocationCount();
    Call first{Callable(0)};
    // The count's own shared block is the callable's allocation, not the wrapper's.
    EXPECT_EQ(AllocationCount() - start, 1 + allocationsPerCopy) << name << ": made";

    const std::int64_t beforeCopy = AllocationCount();
    Call copy(first);
    EXPECT_EQ(AllocationCount() - beforeCopy, 1 + allocationsPerCopy) << name << ": copied";

    const std::int64_t beforeMove = AllocationCount();
    Call moved(std::move(first));
    Call assigned;
    assigned = std::move(moved);
    EXPECT_EQ(AllocationCount() - beforeMove, 0) << name << ": moved";
    EXPECT_FALSE(first) << name;  // NOLINT(bugprone-use-after-move): moved from, empty
    EXPECT_FALSE(moved) << name;  // NOLINT(bugprone-use-after-move): moved from, empty
    EXPECT_TRUE(assigned) << name;
    EXPECT_THROW(first(), std::bad_function_call) << name;  // NOLINT(bugprone-use-after-move)

    // The copy counts on its own: each holds a callable of its own.
    EXPECT_EQ(assigned(), 1) << name;
    EXPECT_EQ(assigned(), 2) << name;
    EXPECT_EQ(copy(), 1) << name;
    EXPECT_EQ(assigned(), 3) << name;
}

TEST_F(ChainFunctionTest, SmallCallableLivesInsideOthersOnTheHeap) {
    static_assert(sizeof(SmallCounter) <= Call::inside_pointers * sizeof(void*), "small fits");
    static_assert(sizeof(ThrowingMoveCounter) == sizeof(SmallCounter), "so does this one");
    static_assert(sizeof(LargeCounter) > Call::inside_pointers * sizeof(void*), "large does not");
    static_assert(std::is_nothrow_move_constructible<Call>::value, "moves never throw");
    ExpectStoredWhere<SmallCounter>("small", 0);
    ExpectStoredWhere<LargeCounter>("large", 1);
    ExpectStoredWhere<ThrowingMoveCounter>("small with a move that may throw", 1);
}

// Copies made every way stay apart from their source, and every one is destroyed once.
TEST_F(ChainFunctionTest, CopiesAreIndependentWhereverTheCallableLives) {
    const struct {
        const char* name;
        Call (*make)();
    } cases[] = {
        {"inside", [] { return Call(SmallCounter(10)); }},
        {"on the heap", [] { return Call(LargeCounter(10)); }},
    };
    for (const auto& c : cases) {
        Call source = c.make();
        EXPECT_EQ(source(), 11) << c.name;
        Call assigned = c.make();
        assigned = source;  // replaces the callable it held
        Call constructed(source);
        EXPECT_EQ(source(), 12) << c.name;
        EXPECT_EQ(assigned(), 12) << c.name;
        EXPECT_EQ(constructed(), 12) << c.name;
        EXPECT_EQ(constructed(), 13) << c.name;
        EXPECT_EQ(source(), 13) << c.name;

        Call& alias = source;
        source = alias;  // copied onto itself: stays as it was
        EXPECT_EQ(source(), 14) << c.name;
        source = std::move(alias);
        EXPECT_EQ(source(), 15) << c.name;

        source = Call{};  // emptied: its callable goes now
        EXPECT_FALSE(source) << c.name;
        EXPECT_EQ(gAlive, 2) << c.name;
    }
}

TEST_F(ChainFunctionTest, FailedCopyLeavesTheTargetAsItWas) {
    const Call failing{FailingCopy()};
    EXPECT_EQ(failing(), 99);
    Call target{SmallCounter(0)};
    EXPECT_THROW(target = failing, std::runtime_error);
    EXPECT_EQ(target(), 1);
    EXPECT_THROW(Call{failing}, std::runtime_error);
}

// The argument reaches the callable by reference, or as a copy for one that takes it by value;
// a callable that keeps state keeps it from call to call.
TEST_F(ChainFunctionTest, HookGetsItsArgumentAndKeepsItsState) {
    const Call inner{SmallCounter(100)};
    const Call* seen = nullptr;
    const Hook byReference{[&seen](const Call& next) {
        seen = &next;
        return next();
    }};
    Hook byValue{[calls = 0](Call next) mutable { return next() + 1000 * ++calls; }};

    EXPECT_EQ(byReference(inner), 101);
    EXPECT_EQ(seen, &inner);
    // The copy it got counts apart from the original.
    EXPECT_EQ(byValue(inner), 1102);
    EXPECT_EQ(byValue(inner), 2102);
    EXPECT_EQ(inner(), 102);
}

}  // namespace
