#include <windows.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <list>
#include <vector>

#include "bench/host_benches.hpp"
#include "bench/import_patch.hpp"
#include "bench/instruction_trace.hpp"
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
// The hooked frame against the floor frame in the same rounds; this machine: 1.05x to 1.1x.
constexpr double kFloorRatioBudget = 2.5;
// The rules' most for a frame in which no chord acts.
constexpr double kKeyCallBudget = 14;

// The plugin's heap and file calls on the host's thread, counted at its imports of the C
// runtime and of the system's file functions: the colour worker's own (its log, say) are not
// the frame's.
std::atomic<std::uint32_t> pluginAllocations{0};
std::atomic<std::uint32_t> pluginFileCalls{0};
DWORD frameThread = 0;
void CountOnFrameThread(std::atomic<std::uint32_t>& calls) {
    if (GetCurrentThreadId() == frameThread) calls.fetch_add(1);
}
void*(__cdecl* realMalloc)(std::size_t) = nullptr;
void*(__cdecl* realCalloc)(std::size_t, std::size_t) = nullptr;
void*(__cdecl* realRealloc)(void*, std::size_t) = nullptr;

void* __cdecl CountingMalloc(std::size_t size) {
    CountOnFrameThread(pluginAllocations);
    return realMalloc(size);
}
void* __cdecl CountingCalloc(std::size_t count, std::size_t size) {
    CountOnFrameThread(pluginAllocations);
    return realCalloc(count, size);
}
void* __cdecl CountingRealloc(void* block, std::size_t size) {
    CountOnFrameThread(pluginAllocations);
    return realRealloc(block, size);
}

// A system file function that counts its calls on the host's thread, then makes them.
template <int Slot, class Function>
struct CountedFileCall;
template <int Slot, class Result, class... Args>
struct CountedFileCall<Slot, Result(WINAPI*)(Args...)> {
    static inline Result(WINAPI* real)(Args...) = nullptr;
    static Result WINAPI Call(Args... args) {
        CountOnFrameThread(pluginFileCalls);
        return real(args...);
    }
};

// Every file the plugin opens, names, reads or writes, it does through one of these of
// kernel32 (its C runtime's stream is used by nothing of the plugin's own).
class FileCallCounting {
  public:
    explicit FileCallCounting(HMODULE plugin) : plugin_(plugin) {
        Count<0>("CreateFileA", &CreateFileA);
        Count<1>("CreateFileW", &CreateFileW);
        Count<2>("ReadFile", &ReadFile);
        Count<3>("WriteFile", &WriteFile);
        Count<4>("FlushFileBuffers", &FlushFileBuffers);
        Count<5>("GetPrivateProfileStringA", &GetPrivateProfileStringA);
        Count<6>("GetPrivateProfileStringW", &GetPrivateProfileStringW);
        Count<7>("WritePrivateProfileStringA", &WritePrivateProfileStringA);
        Count<8>("WritePrivateProfileStringW", &WritePrivateProfileStringW);
        Count<9>("GetFileAttributesA", &GetFileAttributesA);
        Count<10>("GetFileAttributesW", &GetFileAttributesW);
        Count<11>("MoveFileExA", &MoveFileExA);
        Count<12>("MoveFileExW", &MoveFileExW);
        Count<13>("ReplaceFileW", &ReplaceFileW);
        Count<14>("CopyFileW", &CopyFileW);
        Count<15>("DeleteFileA", &DeleteFileA);
        Count<16>("DeleteFileW", &DeleteFileW);
        Count<17>("FindFirstFileW", &FindFirstFileW);
        Count<18>("SetFileAttributesW", &SetFileAttributesW);
        Count<19>("SetEndOfFile", &SetEndOfFile);
    }
    ~FileCallCounting() {
        for (const Swapped& swapped : swapped_) {
            ReplaceImport(plugin_, "kernel32.dll", swapped.name, swapped.previous);
        }
    }
    FileCallCounting(const FileCallCounting&) = delete;
    FileCallCounting& operator=(const FileCallCounting&) = delete;

    // True when the plugin's imports of file functions were found: it has some.
    bool counts() const { return !swapped_.empty(); }

  private:
    struct Swapped {
        const char* name;
        void* previous;
    };

    template <int Slot, class Function>
    void Count(const char* name, Function system) {
        using Counted = CountedFileCall<Slot, Function>;
        Counted::real = system;  // before the import leads there: the worker may call it
        void* const previous =
            ReplaceImport(plugin_, "kernel32.dll", name, reinterpret_cast<void*>(&Counted::Call));
        if (previous != nullptr) swapped_.push_back({name, previous});
    }

    HMODULE plugin_;
    std::vector<Swapped> swapped_;
};

template <class Function>
Function ExportOf(HMODULE module, const char* name) {
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

volatile SHORT keySink = 0;

// The system's GetKeyState answered by a stub of five instructions that counts its calls and
// reports each key as the stub's table says (every key up unless Press says otherwise). The
// plugin calls the system function itself, so the stub goes where the system function
// starts: a jump there, put back when this goes.
class KeyStateStub {
  public:
    KeyStateStub()
        : entry_(reinterpret_cast<std::uint8_t*>(
              ExportOf<void*>(GetModuleHandleA("user32.dll"), "GetKeyState"))),
          code_(static_cast<std::uint8_t*>(
              VirtualAlloc(nullptr, 4096, MEM_RESERVE | MEM_COMMIT, PAGE_EXECUTE_READWRITE))) {
        if (entry_ == nullptr || code_ == nullptr) return;
        // inc dword [calls]; mov eax, [esp+4]; and eax, 0xFF; movsx eax, word [states+eax*2];
        // ret 4
        const auto counter = reinterpret_cast<std::uintptr_t>(&calls_);
        const auto states = reinterpret_cast<std::uintptr_t>(&states_[0]);
        const std::uint8_t stub[] = {0xFF,
                                     0x05,
                                     static_cast<std::uint8_t>(counter),
                                     static_cast<std::uint8_t>(counter >> 8),
                                     static_cast<std::uint8_t>(counter >> 16),
                                     static_cast<std::uint8_t>(counter >> 24),
                                     0x8B,
                                     0x44,
                                     0x24,
                                     0x04,
                                     0x25,
                                     0xFF,
                                     0x00,
                                     0x00,
                                     0x00,
                                     0x0F,
                                     0xBF,
                                     0x04,
                                     0x45,
                                     static_cast<std::uint8_t>(states),
                                     static_cast<std::uint8_t>(states >> 8),
                                     static_cast<std::uint8_t>(states >> 16),
                                     static_cast<std::uint8_t>(states >> 24),
                                     0xC2,
                                     0x04,
                                     0x00};
        std::memcpy(code_, stub, sizeof stub);
        codeSize_ = sizeof stub;
        std::memcpy(saved_, entry_, sizeof saved_);
        std::uint8_t jump[5] = {0xE9};
        const auto displacement =
            static_cast<std::int32_t>(reinterpret_cast<std::uintptr_t>(code_) -
                                      (reinterpret_cast<std::uintptr_t>(entry_) + 5));
        std::memcpy(jump + 1, &displacement, 4);
        Write(jump);
        installed_ = true;
    }
    ~KeyStateStub() {
        if (installed_) Write(saved_);
        if (code_ != nullptr) VirtualFree(code_, 0, MEM_RELEASE);
    }
    KeyStateStub(const KeyStateStub&) = delete;
    KeyStateStub& operator=(const KeyStateStub&) = delete;

    bool installed() const { return installed_; }
    std::uint32_t calls() const { return calls_; }
    void ResetCalls() { calls_ = 0; }
    // These keys down from now on, every other up.
    void Press(std::initializer_list<int> keys) {
        for (volatile std::int16_t& state : states_) state = 0;
        for (const int key : keys) states_[key & 0xFF] = -32768;
    }
    // The stub's instructions: the jump at the system function's start, and the stub itself.
    CodeRanges ranges() const {
        const auto entry = reinterpret_cast<std::uintptr_t>(entry_);
        const auto code = reinterpret_cast<std::uintptr_t>(code_);
        return {{entry, entry + 5}, {code, code + codeSize_}};
    }

  private:
    void Write(const std::uint8_t (&bytes)[5]) const {
        DWORD previous = 0;
        VirtualProtect(entry_, 5, PAGE_EXECUTE_READWRITE, &previous);
        std::memcpy(entry_, bytes, 5);
        VirtualProtect(entry_, 5, previous, &previous);
        FlushInstructionCache(GetCurrentProcess(), entry_, 5);
    }

    std::uint8_t* entry_;
    std::uint8_t* code_;
    std::size_t codeSize_ = 0;
    std::uint8_t saved_[5] = {};
    bool installed_ = false;
    volatile std::uint32_t calls_ = 0;
    volatile std::int16_t states_[256] = {};
};

// The floor: the least any plugin must add to the host's frame to read the same keys on the
// host's thread and know when the frame came. The site calls this trampoline, which calls the
// host's callee and then one handler through pointers: two indirect calls and a load.
void* (*volatile floorCallee)() = nullptr;
void (*volatile floorHandler)() = nullptr;

__attribute__((noinline)) void* FloorTrampoline() {
    void* const result = floorCallee();
    floorHandler();
    return result;
}

// The floor's handler asks the system's GetKeyState what HandleKeys asks with nothing pressed,
// and reads the performance counter once, as the plugin stamps each frame.
volatile LONGLONG stampSink = 0;
void FloorKeys() {
    for (const int key : kIdleKeyOrder) keySink = GetKeyState(key);
    LARGE_INTEGER stamp;
    QueryPerformanceCounter(&stamp);
    stampSink = stamp.QuadPart;
}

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
    double floor;
    double keys;           // the key reads the hooked frame makes, made directly
    double overhead;       // hooked - bare - keys, the median of the rounds
    double floorOverhead;  // floor - bare - keys, the same way
};

using SiteBytes = std::uint8_t[5];

// Rounds of bare, hooked, floor and key-read batches in turn: the site is put back to the
// host's own CALL for the bare batch, to the floor's for the floor batch and to its hooked
// bytes for the other.
template <class KeyReads>
Comparison Compare(const BenchHost& host, const SiteBytes& bareSite, const SiteBytes& floorSite,
                   KeyReads&& keys) {
    SiteBytes hookedSite;
    host.ReadSite(hookedSite);
    const auto frame = [&host] { host.RunFrame(); };

    host.WriteSite(bareSite);
    const int bareCalls = CallsPerBatch(frame);
    host.WriteSite(floorSite);
    const int floorCalls = CallsPerBatch(frame);
    host.WriteSite(hookedSite);
    const int hookedCalls = CallsPerBatch(frame);
    const int keyCalls = CallsPerBatch(keys);

    std::vector<double> bare, hooked, floor, reads, overhead, floorOverhead;
    for (int round = 0; round < kRounds; ++round) {
        host.WriteSite(bareSite);
        bare.push_back(MedianNsPerCall(frame, bareCalls, 1));
        host.WriteSite(floorSite);
        floor.push_back(MedianNsPerCall(frame, floorCalls, 1));
        host.WriteSite(hookedSite);
        hooked.push_back(MedianNsPerCall(frame, hookedCalls, 1));
        reads.push_back(MedianNsPerCall(keys, keyCalls, 1));
        overhead.push_back(hooked.back() - bare.back() - reads.back());
        floorOverhead.push_back(floor.back() - bare.back() - reads.back());
    }
    return {Median(bare),  Median(hooked),   Median(floor),
            Median(reads), Median(overhead), Median(floorOverhead)};
}

CodeRange ImageOf(HMODULE module) {
    const auto base = reinterpret_cast<std::uintptr_t>(module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    return {base, base + nt->OptionalHeader.SizeOfImage};
}

// One frame's instructions with the site as it stands, single-stepped.
InstructionCount TraceFrame(const BenchHost& host, const SiteBytes& site, CodeRange counted,
                            const CodeRanges& stub) {
    SiteBytes before;
    host.ReadSite(before);
    host.WriteSite(site);
    const InstructionCount count =
        SteadyInstructionCount([&host] { host.RunFrame(); }, counted, stub);
    host.WriteSite(before);
    return count;
}

// What no machine changes about one frame with nothing pressed: its instructions beyond the
// bare frame's (the stub's left out), its GetKeyState calls and the plugin's heap and file
// calls.
struct FrameCounts {
    bool counted = false;
    double instructions = 0;
    double inPluginImage = 0;
    double stubInstructions = 0;
    double keyCalls = 0;
    double allocations = 0;
    double fileCalls = 0;
};

FrameCounts CountFrame(const BenchHost& host, HMODULE plugin, const SiteBytes& bareSite,
                       KeyStateStub& stub, bool countsHeap) {
    constexpr int kCountedFrames = 10000;
    FrameCounts counts;
    stub.ResetCalls();
    const std::uint32_t heapBefore = pluginAllocations.load();
    const std::uint32_t filesBefore = pluginFileCalls.load();
    for (int call = 0; call < kCountedFrames; ++call) host.RunFrame();
    counts.keyCalls = static_cast<double>(stub.calls()) / kCountedFrames;
    counts.fileCalls = static_cast<double>(pluginFileCalls.load() - filesBefore) / kCountedFrames;
    if (countsHeap) {
        counts.allocations =
            static_cast<double>(pluginAllocations.load() - heapBefore) / kCountedFrames;
    }
    SiteBytes hookedSite;
    host.ReadSite(hookedSite);
    const CodeRange pluginImage = ImageOf(plugin);
    const InstructionCount bareCount = TraceFrame(host, bareSite, pluginImage, stub.ranges());
    const InstructionCount hookedCount = TraceFrame(host, hookedSite, pluginImage, stub.ranges());
    counts.counted = bareCount.taken && hookedCount.taken;
    counts.instructions =
        static_cast<double>(hookedCount.total) - bareCount.total - hookedCount.excluded;
    counts.inPluginImage = hookedCount.inRange;
    counts.stubInstructions = hookedCount.excluded;
    return counts;
}

// Puts the counting GetKeyState, heap and file calls in place for its lifetime.
class CountingFrame {
  public:
    explicit CountingFrame(HMODULE plugin) : plugin_(plugin), files_(plugin) {
        frameThread = GetCurrentThreadId();
        HMODULE runtime = GetModuleHandleA("msvcrt.dll");
        realMalloc = ExportOf<decltype(realMalloc)>(runtime, "malloc");
        realCalloc = ExportOf<decltype(realCalloc)>(runtime, "calloc");
        realRealloc = ExportOf<decltype(realRealloc)>(runtime, "realloc");
        countsHeap_ =
            realMalloc != nullptr && realCalloc != nullptr && realRealloc != nullptr &&
            ReplaceImport(plugin, "msvcrt.dll", "malloc", reinterpret_cast<void*>(&CountingMalloc));
        if (countsHeap_) {
            ReplaceImport(plugin, "msvcrt.dll", "calloc", reinterpret_cast<void*>(&CountingCalloc));
            ReplaceImport(plugin, "msvcrt.dll", "realloc",
                          reinterpret_cast<void*>(&CountingRealloc));
        }
    }
    ~CountingFrame() {
        if (!countsHeap_) return;
        ReplaceImport(plugin_, "msvcrt.dll", "malloc", reinterpret_cast<void*>(realMalloc));
        ReplaceImport(plugin_, "msvcrt.dll", "calloc", reinterpret_cast<void*>(realCalloc));
        ReplaceImport(plugin_, "msvcrt.dll", "realloc", reinterpret_cast<void*>(realRealloc));
    }
    CountingFrame(const CountingFrame&) = delete;
    CountingFrame& operator=(const CountingFrame&) = delete;

    bool countsHeap() const { return countsHeap_; }
    bool countsFiles() const { return files_.counts(); }
    KeyStateStub& stub() { return stub_; }

  private:
    HMODULE plugin_;
    KeyStateStub stub_;
    FileCallCounting files_;
    bool countsHeap_ = false;
};

}  // namespace

int CheckFrameCounts(const BenchHost& host, HMODULE plugin, const std::uint8_t (&bareSite)[5]) {
    CountingFrame counting(plugin);
    if (!counting.stub().installed() || !counting.countsHeap() || !counting.countsFiles()) {
        std::printf("FAILED: the key-state, heap and file calls could not be counted\n");
        return 1;
    }
    const FrameCounts counts = CountFrame(host, plugin, bareSite, counting.stub(), true);
    if (!counts.counted) {
        std::printf("FAILED: a frame's instructions were not the same three times\n");
        return 1;
    }
    // The counting itself: the frames of a press that switches cycling on and of one that
    // switches it off again show their saves' file calls and their messages' allocations.
    const std::uint32_t heapBefore = pluginAllocations.load();
    const std::uint32_t filesBefore = pluginFileCalls.load();
    for (int press = 0; press < 2; ++press) {
        counting.stub().Press({kIndex, kToggle});
        host.RunFrame();
        counting.stub().Press({});
        host.RunFrame();
    }
    if (pluginAllocations.load() == heapBefore || pluginFileCalls.load() == filesBefore) {
        std::printf("FAILED: the frames in which a chord acted showed no heap or file calls\n");
        return 1;
    }
    struct Check {
        const char* what;
        double value;
        double most;
    };
    // A figure, not a promise: the frame's promises are its key reads, no allocation, no I/O.
    std::printf("info: instructions per frame inside the plugin's image %g\n",
                counts.inPluginImage);
    const Check checks[] = {
        {"GetKeyState calls per frame, nothing pressed", counts.keyCalls, kKeyCallBudget},
        {"heap allocations per frame inside the plugin", counts.allocations, 0},
        {"file calls per frame inside the plugin", counts.fileCalls, 0},
    };
    int failed = 0;
    for (const Check& check : checks) {
        const bool ok = check.value <= check.most;
        std::printf("%s: %s %g (at most %g)\n", ok ? "ok" : "FAILED", check.what, check.value,
                    check.most);
        failed += ok ? 0 : 1;
    }
    return failed == 0 ? 0 : 1;
}

void RunFrameBench(const BenchHost& host, HMODULE plugin, const std::uint8_t (&bareSite)[5],
                   Results& results) {
    const char* const item = "1 hooked frame";
    floorCallee = reinterpret_cast<void* (*)()>(host.OriginalCallee());
    floorHandler = &FloorKeys;
    SiteBytes floorSite = {0xE8};
    const auto floorDisplacement = static_cast<std::int32_t>(
        reinterpret_cast<std::uintptr_t>(&FloorTrampoline) - (host.SiteAddress() + 5));
    std::memcpy(floorSite + 1, &floorDisplacement, 4);

    // With the system's GetKeyState.
    const Comparison real = Compare(host, bareSite, floorSite, [] {
        for (const int key : kIdleKeyOrder) keySink = GetKeyState(key);
    });
    results.Info(item, "bare call: frame routine, site not hooked", real.bare, "ns");
    results.Info(item, "hooked frame, 1 hook (plugin), Wine's GetKeyState", real.hooked, "ns");
    results.Info(item, "ratio hooked / bare", real.hooked / real.bare, "x");
    results.Info(item, "GetKeyState under Wine, per call", real.keys / 10, "ns");
    // Wine answers every GetKeyState from its server: the call's own spread swamps the rest.
    results.Info(item, "hooked - bare - 10 GetKeyState (within Wine's call noise)", real.overhead,
                 "ns");

    // With the system's GetKeyState answered by a stub: the plugin's own work, clear of the
    // system call's cost and noise; and its heap calls counted at its imports.
    CountingFrame counting(plugin);
    KeyStateStub& stub = counting.stub();
    if (!stub.installed()) {
        results.Error("cannot put a stub in place of the system's GetKeyState");
        return;
    }
    const bool countsHeap = counting.countsHeap();
    const FrameCounts counts = CountFrame(host, plugin, bareSite, stub, countsHeap);
    const auto stubbedKeys = [] {
        for (const int key : kIdleKeyOrder) keySink = GetKeyState(key);
    };
    const Comparison stubbed = Compare(host, bareSite, floorSite, stubbedKeys);
    results.Budget(item, "GetKeyState calls per frame, nothing pressed", counts.keyCalls, "calls",
                   "<= 14", counts.keyCalls <= kKeyCallBudget);
    if (countsHeap) {
        results.Budget(item, "heap allocations per frame inside the plugin", counts.allocations,
                       "allocs", "0", counts.allocations == 0);
    } else {
        results.Error("the plugin's heap calls could not be counted");
    }
    if (counting.countsFiles()) {
        results.Budget(item, "file calls per frame inside the plugin", counts.fileCalls, "calls",
                       "0", counts.fileCalls == 0);
    } else {
        results.Error("the plugin's file calls could not be counted");
    }
    results.Info(item, "hooked frame, 1 hook, GetKeyState stubbed", stubbed.hooked, "ns");
    results.Info(item, "floor frame: trampoline, callee, one handler, same keys, one stamp",
                 stubbed.floor, "ns");
    results.Info(item, "bare call, same rounds", stubbed.bare, "ns");
    results.Info(item, "ratio hooked / bare, stubbed", stubbed.hooked / stubbed.bare, "x");
    const double floorRatio = stubbed.hooked / stubbed.floor;
    results.Budget(item, "ratio hooked / floor frame, stubbed, same rounds", floorRatio, "x",
                   "<= 2.5", floorRatio <= kFloorRatioBudget);
    results.Info(item, "stub GetKeyState, per call", stubbed.keys / 10, "ns");
    results.Info(item, "plugin overhead: hooked - bare - 10 stub calls", stubbed.overhead, "ns");
    results.Info(item, "floor overhead: floor - bare - 10 stub calls", stubbed.floorOverhead, "ns");
    results.Info(item, "plugin overhead - floor overhead", stubbed.overhead - stubbed.floorOverhead,
                 "ns");

    // The same frames single-stepped: instruction counts do not depend on the machine's load.
    const CodeRange pluginImage = ImageOf(plugin);
    const CodeRanges stubRanges = stub.ranges();
    const InstructionCount bareCount = TraceFrame(host, bareSite, pluginImage, stubRanges);
    const InstructionCount floorCount = TraceFrame(host, floorSite, pluginImage, stubRanges);
    if (!counts.counted || !bareCount.taken || !floorCount.taken) {
        results.Error("a frame's instructions could not be counted the same way three times");
    } else {
        const double floorInstructions =
            static_cast<double>(floorCount.total) - bareCount.total - floorCount.excluded;
        results.Info(item, "instructions: bare frame", bareCount.total, "instr");
        results.Info(item, "instructions: 10 stub calls (jump and stub)", counts.stubInstructions,
                     "instr");
        results.Info(item, "instructions per frame: hooked - bare - stub calls",
                     counts.instructions, "instr");
        results.Info(item, "  of which inside the plugin's image", counts.inPluginImage, "instr");
        results.Info(item, "  of which the system's (its clock read, its thread id)",
                     counts.instructions - counts.inPluginImage, "instr");
        results.Info(item, "instructions per frame: floor - bare - stub calls", floorInstructions,
                     "instr");
        results.Info(item, "ratio of instructions, plugin / floor",
                     floorInstructions > 0 ? counts.instructions / floorInstructions : 0, "x");
    }

    // More hooks on the same site, from this program's own copy of the hooking layer.
    std::uint8_t pluginSite[5];
    host.ReadSite(pluginSite);
    std::list<HostSiteHooker> extraHooks;
    for (int hooks = 2; hooks <= 3; ++hooks) {
        extraHooks.emplace_back(0);
        extraHooks.back().attach([](const HostSiteHooker::next_call& next) { return next(); });
        if (host.RunFrame() != reinterpret_cast<void*>(BenchHost::kCalleeResult)) {
            results.Error("the host lost its callee's result through the extra hooks");
        }
        const std::uint64_t ownBefore = AllocationCount();
        for (int call = 0; call < 10000; ++call) host.RunFrame();
        const double ownPerFrame = static_cast<double>(AllocationCount() - ownBefore) / 10000;
        const Comparison chained = Compare(host, bareSite, floorSite, stubbedKeys);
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
}

}  // namespace bench
