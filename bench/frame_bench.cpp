#include <windows.h>

#include <atomic>
#include <cstring>
#include <list>
#include <vector>

#include "bench/host_benches.hpp"
#include "bench/import_patch.hpp"
#include "bench/stopwatch.hpp"
#include "game/host_addresses.hpp"
#include "injector/hooking.hpp"
#include "simhost/chord_keys.hpp"
#include "tests/support/allocation_counter.hpp"

namespace bench {

using support::AllocationCount;

namespace {

using simhost::kAdd;
using simhost::kIndex;
using simhost::kSub;
using simhost::kToggle;

// Hooks of the host's own site made from this program: they join the chain in front of the
// plugin's, the way a second plugin would.
using HostSiteHooker =
    injector::function_hooker<injector::scoped_call, game::kTickCallSiteAddress, void*()>;

constexpr int kRounds = 15;
constexpr double kBatchNs = 2e6;
// What HandleKeys asks with nothing pressed, in its order.
constexpr int kIdleKeyOrder[] = {kIndex, kIndex, kIndex, kToggle, kIndex,
                                 kIndex, kAdd,   kIndex, kIndex,  kSub};

// The plugin's heap calls, counted at its imports of the C runtime.
std::atomic<std::uint32_t> pluginAllocations{0};
void*(__cdecl* realMalloc)(std::size_t) = nullptr;
void*(__cdecl* realCalloc)(std::size_t, std::size_t) = nullptr;
void*(__cdecl* realRealloc)(void*, std::size_t) = nullptr;

void* __cdecl CountingMalloc(std::size_t size) {
    pluginAllocations.fetch_add(1);
    return realMalloc(size);
}
void* __cdecl CountingCalloc(std::size_t count, std::size_t size) {
    pluginAllocations.fetch_add(1);
    return realCalloc(count, size);
}
void* __cdecl CountingRealloc(void* block, std::size_t size) {
    pluginAllocations.fetch_add(1);
    return realRealloc(block, size);
}

template <class Function>
Function ExportOf(HMODULE module, const char* name) {
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

std::uint32_t stubKeyStateCalls = 0;  // host's main thread only
SHORT WINAPI StubGetKeyState(int) {
    ++stubKeyStateCalls;
    return 0;
}
SHORT(WINAPI* volatile stubGetKeyState)(int) = &StubGetKeyState;

volatile SHORT keySink = 0;

// Calls per batch so that one batch takes about kBatchNs.
template <class Body>
int CallsPerBatch(Body&& body) {
    const std::int64_t start = NowNs();
    for (int call = 0; call < 20; ++call) body();
    const double each = static_cast<double>(NowNs() - start) / 20;
    const double calls = kBatchNs / (each > 1 ? each : 1);
    return calls < 20 ? 20 : calls > 1e6 ? 1000000 : static_cast<int>(calls);
}

struct Comparison {
    double bare;
    double hooked;
    double keys;      // the key reads the hooked frame makes, made directly
    double overhead;  // hooked - bare - keys, the median of the rounds
};

// Rounds of bare, hooked and key-read batches in turn: the site is put back to the host's own
// CALL for the bare batch and to its hooked bytes for the other.
template <class KeyReads>
Comparison Compare(const BenchHost& host, const std::uint8_t (&bareSite)[5], KeyReads&& keys) {
    std::uint8_t hookedSite[5];
    host.ReadSite(hookedSite);
    const auto frame = [&host] { host.RunFrame(); };

    host.WriteSite(bareSite);
    const int bareCalls = CallsPerBatch(frame);
    host.WriteSite(hookedSite);
    const int hookedCalls = CallsPerBatch(frame);
    const int keyCalls = CallsPerBatch(keys);

    std::vector<double> bare, hooked, reads, overhead;
    for (int round = 0; round < kRounds; ++round) {
        host.WriteSite(bareSite);
        bare.push_back(MedianNsPerCall(frame, bareCalls, 1));
        host.WriteSite(hookedSite);
        hooked.push_back(MedianNsPerCall(frame, hookedCalls, 1));
        reads.push_back(MedianNsPerCall(keys, keyCalls, 1));
        overhead.push_back(hooked.back() - bare.back() - reads.back());
    }
    return {Median(bare), Median(hooked), Median(reads), Median(overhead)};
}

}  // namespace

void RunFrameBench(const BenchHost& host, HMODULE plugin, const std::uint8_t (&bareSite)[5],
                   Results& results) {
    const char* const item = "1 hooked frame";

    // With the system's GetKeyState.
    const Comparison real = Compare(host, bareSite, [] {
        for (const int key : kIdleKeyOrder) keySink = GetKeyState(key);
    });
    results.Info(item, "bare call: frame routine, site not hooked", real.bare, "ns");
    results.Info(item, "hooked frame, 1 hook (plugin), Wine's GetKeyState", real.hooked, "ns");
    results.Info(item, "ratio hooked / bare", real.hooked / real.bare, "x");
    results.Info(item, "GetKeyState under Wine, per call", real.keys / 10, "ns");
    // Wine answers every GetKeyState from its server: the call's own spread swamps the rest.
    results.Info(item, "hooked - bare - 10 GetKeyState (within Wine's call noise)", real.overhead,
                 "ns");

    // With the plugin's GetKeyState import answered by a stub: the plugin's own work, clear of
    // the system call's cost and noise; and its heap calls counted.
    HMODULE runtime = GetModuleHandleA("msvcrt.dll");
    realMalloc = ExportOf<decltype(realMalloc)>(runtime, "malloc");
    realCalloc = ExportOf<decltype(realCalloc)>(runtime, "calloc");
    realRealloc = ExportOf<decltype(realRealloc)>(runtime, "realloc");
    void* const systemKeyState = ReplaceImport(plugin, "user32.dll", "GetKeyState",
                                               reinterpret_cast<void*>(&StubGetKeyState));
    const bool countsHeap =
        realMalloc != nullptr && realCalloc != nullptr && realRealloc != nullptr &&
        ReplaceImport(plugin, "msvcrt.dll", "malloc", reinterpret_cast<void*>(&CountingMalloc));
    if (countsHeap) {
        ReplaceImport(plugin, "msvcrt.dll", "calloc", reinterpret_cast<void*>(&CountingCalloc));
        ReplaceImport(plugin, "msvcrt.dll", "realloc", reinterpret_cast<void*>(&CountingRealloc));
    }
    if (systemKeyState == nullptr) {
        results.Error("the plugin does not import GetKeyState from user32.dll");
        return;
    }

    constexpr int kCountedFrames = 100000;
    stubKeyStateCalls = 0;
    const std::uint32_t heapBefore = pluginAllocations.load();
    for (int call = 0; call < kCountedFrames; ++call) host.RunFrame();
    const double keyCalls = static_cast<double>(stubKeyStateCalls) / kCountedFrames;
    const double heapPerFrame =
        static_cast<double>(pluginAllocations.load() - heapBefore) / kCountedFrames;

    const Comparison stubbed = Compare(host, bareSite, [] {
        for (const int key : kIdleKeyOrder) keySink = stubGetKeyState(key);
    });
    results.Budget(item, "GetKeyState calls per frame, nothing pressed", keyCalls, "calls", "<= 14",
                   keyCalls <= 14);
    if (countsHeap) {
        results.Budget(item, "heap allocations per frame inside the plugin", heapPerFrame, "allocs",
                       "0", heapPerFrame == 0);
    } else {
        results.Error("the plugin's heap calls could not be counted");
    }
    results.Info(item, "hooked frame, 1 hook, GetKeyState import stubbed", stubbed.hooked, "ns");
    results.Info(item, "bare call, same rounds", stubbed.bare, "ns");
    results.Info(item, "ratio hooked / bare, stubbed", stubbed.hooked / stubbed.bare, "x");
    results.Info(item, "stub GetKeyState, per call", stubbed.keys / 10, "ns");
    results.Budget(item, "plugin overhead: hooked - bare - 10 stub calls", stubbed.overhead, "ns",
                   "< 100", stubbed.overhead < 100);

    // More hooks on the same site, from this program's own copy of the hooking layer.
    std::uint8_t pluginSite[5];
    host.ReadSite(pluginSite);
    std::list<HostSiteHooker> extraHooks;
    for (int hooks = 2; hooks <= 3; ++hooks) {
        extraHooks.emplace_back(0);
        extraHooks.back().attach([](HostSiteHooker::next_call next) { return next(); });
        if (host.RunFrame() != reinterpret_cast<void*>(BenchHost::kCalleeResult)) {
            results.Error("the host lost its callee's result through the extra hooks");
        }
        const std::uint64_t ownBefore = AllocationCount();
        for (int call = 0; call < 10000; ++call) host.RunFrame();
        const double ownPerFrame = static_cast<double>(AllocationCount() - ownBefore) / 10000;
        const Comparison chained = Compare(host, bareSite, [] {
            for (const int key : kIdleKeyOrder) keySink = stubGetKeyState(key);
        });
        const std::string label = std::to_string(hooks) + " hooks (plugin + " +
                                  std::to_string(hooks - 1) + " pass-through)";
        results.Info(item, "hooked frame, " + label + ", stubbed", chained.hooked, "ns");
        results.Info(item, "  heap allocations per frame by the extra hooks", ownPerFrame,
                     "allocs");
    }
    extraHooks.clear();
    std::uint8_t afterSite[5];
    host.ReadSite(afterSite);
    if (std::memcmp(afterSite, pluginSite, 5) != 0) {
        results.Error("removing the extra hooks did not give the site back to the plugin");
    }

    ReplaceImport(plugin, "user32.dll", "GetKeyState", systemKeyState);
    if (countsHeap) {
        ReplaceImport(plugin, "msvcrt.dll", "malloc", reinterpret_cast<void*>(realMalloc));
        ReplaceImport(plugin, "msvcrt.dll", "calloc", reinterpret_cast<void*>(realCalloc));
        ReplaceImport(plugin, "msvcrt.dll", "realloc", reinterpret_cast<void*>(realRealloc));
    }
}

}  // namespace bench
