#pragma once

#include <atomic>
#include <cstdint>

namespace simhost {

// What the host's functions need to know about the running host, shared with the plugin's
// threads that call them.
struct HostState {
    // The thread of the frame loop; another one once the loop moves (--loop-moves-at).
    std::atomic<std::uint32_t> mainThread{0};
    std::atomic<std::int32_t> frame{-1};  // -1 while loading the plugin
    std::int32_t playerFrom = 0;          // -1: never

    // The hooked call's callee, on the main thread.
    std::atomic<std::uint32_t> calleeCalls{0};
    std::uint32_t calleeValue = 0;
    // The same callee reached from the second host thread (--second-thread): it answers that
    // thread with a value of its own.
    static constexpr std::uint32_t kSecondThreadValue = 0x5EC0DD00;
    std::atomic<std::uint32_t> secondThreadCalleeCalls{0};

    std::atomic<std::uint32_t> flpMain{0};
    std::atomic<std::uint32_t> flpOther{0};
    std::atomic<std::uint32_t> helps{0};
    std::atomic<std::uint32_t> messageBoxes{0};

    bool PlayerExists() const { return PlayerExistsAt(frame.load()); }
    bool PlayerExistsAt(std::int32_t someFrame) const {
        return playerFrom >= 0 && someFrame >= playerFrom;
    }
};

HostState& State();

// "main" on the host's main thread, "other" on any other.
const char* ThreadName();

}  // namespace simhost
