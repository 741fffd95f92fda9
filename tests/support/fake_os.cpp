#include "tests/support/fake_os.hpp"

namespace {

FakeOs* active = nullptr;

bool Protect(std::uintptr_t address, std::size_t size, std::uint32_t protection,
             std::uint32_t* previous) {
    const bool ok =
        !active->failProtect && injector::native_os().protect(address, size, protection, previous);
    active->protectCalls.push_back({address, size, protection, ok});
    return ok;
}

void FlushCode(std::uintptr_t address, std::size_t size) {
    active->flushCalls.push_back({address, size});
    injector::native_os().flush_code(address, size);
}

bool IsReadable(std::uintptr_t address, std::size_t size) {
    ++active->readableQueries;
    return injector::native_os().is_readable(address, size);
}

bool IsWritable(std::uintptr_t address, std::size_t size) {
    ++active->writableQueries;
    return injector::native_os().is_writable(address, size);
}

std::uintptr_t ModuleBase() {
    ++active->moduleBaseQueries;
    return active->moduleBase != 0 ? active->moduleBase : injector::native_os().module_base();
}

}  // namespace

FakeOs::FakeOs() : previous_(injector::os()) {
    active = this;
    injector::set_os({Protect, FlushCode, IsReadable, IsWritable, ModuleBase});
}

FakeOs::~FakeOs() {
    injector::set_os(previous_);
    active = nullptr;
}
