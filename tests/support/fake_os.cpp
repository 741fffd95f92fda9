#include "tests/support/fake_os.hpp"

namespace {

FakeOs& Active() {
    return injector::os_override::FakeInUse<FakeOs>();
}

bool Protect(std::uintptr_t address, std::size_t size, std::uint32_t protection,
             std::uint32_t* previous) {
    const bool ok =
        !Active().failProtect && injector::native_os().protect(address, size, protection, previous);
    Active().protectCalls.push_back({address, size, protection, ok});
    return ok;
}

void FlushCode(std::uintptr_t address, std::size_t size) {
    Active().flushCalls.push_back({address, size});
    injector::native_os().flush_code(address, size);
}

bool IsReadable(std::uintptr_t address, std::size_t size) {
    ++Active().readableQueries;
    return injector::native_os().is_readable(address, size);
}

bool IsWritable(std::uintptr_t address, std::size_t size) {
    ++Active().writableQueries;
    return injector::native_os().is_writable(address, size);
}

std::uintptr_t ModuleBase() {
    ++Active().moduleBaseQueries;
    return Active().moduleBase != 0 ? Active().moduleBase : injector::native_os().module_base();
}

}  // namespace

FakeOs::FakeOs() : override_({Protect, FlushCode, IsReadable, IsWritable, ModuleBase}, *this) {}

FakeOs::~FakeOs() = default;
