/*
 * Answers the plugin's calls as the host would and keeps count of them. The entry functions share
 * the one HostState, which the frame loop refreshes before each pass, and run on whichever thread
 * called them. Player lookups and help texts also go to the report.
 */
#include "simhost/host_services.hpp"

#include <windows.h>

#include <atomic>
#include <utility>

#include "simhost/host_state.hpp"
#include "simhost/report.hpp"

namespace simhost {
namespace {

// Enough for any test; a plugin calling from a spinning thread must not flood the report.
constexpr std::uint32_t kMaxLoggedPlayerCalls = 5000;

std::int32_t fakePlayer = 1;

std::atomic<const HelpTextWatch::Callback*> helpTextCallback{nullptr};

}  // namespace

HostState& State() {
    static HostState state;
    return state;
}

const char* ThreadName() {
    return GetCurrentThreadId() == State().mainThread ? "main" : "other";
}

extern "C" std::int32_t SimFindLocalPlayer(std::int32_t playerId) {
    HostState& state = State();
    const bool onMain = GetCurrentThreadId() == state.mainThread;
    // The calls before this one, over both counters: after 3000 from main and 1999 from others it
    // is 4999 and still logged, the next is only counted. The two reads are not one atomic step,
    // so racing threads can shift the cut-off slightly.
    const std::uint32_t calls = (onMain ? state.flpMain : state.flpOther).fetch_add(1) +
                                (onMain ? state.flpOther : state.flpMain).load();
    const std::int32_t result =
        state.PlayerExists()
            ? static_cast<std::int32_t>(reinterpret_cast<std::uintptr_t>(&fakePlayer))
            : 0;
    if (calls < kMaxLoggedPlayerCalls) {
        TheReport().Line("flp %d %s %d %d", static_cast<int>(state.frame.load()), ThreadName(),
                         static_cast<int>(playerId), result != 0 ? 1 : 0);
    }
    return result;
}

extern "C" std::int32_t SimShowHelpText(const char* text, std::int32_t a, std::int32_t b,
                                        std::int32_t c) {
    State().helps.fetch_add(1);
    TheReport().Line("help %d %s %d %d %d %s", static_cast<int>(State().frame.load()), ThreadName(),
                     static_cast<int>(a), static_cast<int>(b), static_cast<int>(c),
                     text != nullptr ? text : "(null)");
    const HelpTextWatch::Callback* callback = helpTextCallback.load();
    if (callback != nullptr && text != nullptr) (*callback)(text);
    return 0;
}

extern "C" void* SimTickCallee() {
    // Calls off the main thread stay out of calleeCalls, which the frame loop expects to be
    // exactly 1 after its pass.
    if (GetCurrentThreadId() != State().mainThread) {
        State().secondThreadCalleeCalls.fetch_add(1);
        return reinterpret_cast<void*>(std::uintptr_t{HostState::kSecondThreadValue});
    }
    State().calleeCalls.fetch_add(1);
    return reinterpret_cast<void*>(static_cast<std::uintptr_t>(State().calleeValue));
}

// callback_ is declared before previous_, so it is built before its address is published. Nested
// watches must end in reverse order, as each destructor puts back the pointer it replaced.
HelpTextWatch::HelpTextWatch(Callback callback)
    : callback_(std::move(callback)), previous_(helpTextCallback.exchange(&callback_)) {}

HelpTextWatch::~HelpTextWatch() {
    helpTextCallback.store(previous_);
}

HostEntries SimHostEntries() {
    return {reinterpret_cast<const void*>(&SimTickCallee),
            reinterpret_cast<const void*>(&SimFindLocalPlayer),
            reinterpret_cast<const void*>(&SimShowHelpText)};
}

}  // namespace simhost
