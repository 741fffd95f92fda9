#pragma once

// The one way a test or benchmark replaces a table of system or host functions: for a scope,
// restoring what was there before. The tables hold plain function pointers that the product
// calls directly (some of them on the host's frame), so a replacement that needs state reaches
// its fake through the override, not through a pointer of its own.
namespace seam {

// `slot` returns the table in use; nothing but an override writes it.
template <typename Table, Table& (*slot)()>
class ScopedOverride {
  public:
    // Replaces the whole table.
    explicit ScopedOverride(const Table& replacement) : previous_(slot()) { slot() = replacement; }
    // Also makes `fake` the one FakeInUse<Fake>() returns, until this override ends.
    template <typename Fake>
    ScopedOverride(const Table& replacement, Fake& fake)
        : previous_(slot()), fake_(&FakeSlot<Fake>()), previousFake_(FakeSlot<Fake>()) {
        slot() = replacement;
        FakeSlot<Fake>() = &fake;
    }
    // Overrides end in the reverse order of their start, so each puts back the one before.
    ~ScopedOverride() {
        slot() = previous_;
        if (fake_ != nullptr) *fake_ = previousFake_;
    }
    ScopedOverride(const ScopedOverride&) = delete;
    ScopedOverride& operator=(const ScopedOverride&) = delete;
    ScopedOverride(ScopedOverride&&) = delete;
    ScopedOverride& operator=(ScopedOverride&&) = delete;

    // The table in use: where a replacement of a few entries starts from.
    static Table Current() { return slot(); }

    // The fake of the innermost override of this table that named one of this type.
    template <typename Fake>
    static Fake& FakeInUse() {
        return *static_cast<Fake*>(FakeSlot<Fake>());
    }

  private:
    // One per table and type of fake: two fakes of different types may share a table.
    template <typename Fake>
    static void*& FakeSlot() {
        // NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables): the override's state
        static void* fake = nullptr;
        return fake;
    }

    Table previous_;
    void** fake_ = nullptr;
    void* previousFake_ = nullptr;
};

}  // namespace seam
