#include "bench/bench_host.hpp"

#include <atomic>
#include <cstring>

#include "game/host_addresses.hpp"
#include "game/vehicle_pool.hpp"
#include "simhost/build_signature.hpp"
#include "simhost/call_target.hpp"
#include "simhost/host_code.hpp"

namespace bench {
namespace {

volatile std::uint32_t calleeCalls = 0;
std::atomic<std::uint32_t> helpTextCount{0};
std::string lastText;
game::VehiclePool pool{};

// The host's own work behind the hooked call; kept out of line like a real callee.
__attribute__((noinline)) void* TickCallee() {
    calleeCalls = calleeCalls + 1;
    return reinterpret_cast<void*>(BenchHost::kCalleeResult);
}

std::int32_t FindLocalPlayer(std::int32_t playerId) {
    return playerId == -1 ? 1 : 0;
}

std::int32_t ShowHelpText(const char* text, std::int32_t, std::int32_t, std::int32_t) {
    lastText = text;
    helpTextCount.fetch_add(1);
    return 0;
}

}  // namespace

bool BenchHost::Init(std::string& error) {
    if (!space_.Init(error)) return false;
    if (space_.rebased()) {
        error = "the host image was moved from 0x400000";
        return false;
    }
    if (!space_.absolutesUsable()) {
        error = "the host functions' addresses are not usable";
        return false;
    }
    simhost::WriteBuildSignature(space_, 1001);
    const simhost::HostCode code(space_, {reinterpret_cast<const void*>(&TickCallee),
                                          reinterpret_cast<const void*>(&FindLocalPlayer),
                                          reinterpret_cast<const void*>(&ShowHelpText)});
    code.Write();
    routine_ = code.frameRoutine();

    records_.assign(static_cast<std::size_t>(kVehicles) * game::kVehicleRecordSize, 0);
    flags_.assign(kVehicles, 0);
    pool = {records_.data(), flags_.data(), kVehicles};
    auto* const poolPointer = reinterpret_cast<game::VehiclePool**>(
        simhost::HostSpace::Absolute(game::kVehiclePoolPointerAddress));
    *poolPointer = &pool;

    if (RunFrame() != reinterpret_cast<void*>(kCalleeResult)) {
        error = "the host's frame routine does not return its callee's result";
        return false;
    }
    return true;
}

void BenchHost::ReadSite(std::uint8_t (&bytes)[5]) const {
    std::memcpy(bytes, space_.Translated(game::kTickCallSiteAddress), 5);
}

void BenchHost::WriteSite(const std::uint8_t (&bytes)[5]) const {
    simhost::HostSpace::WriteCode(space_.Translated(game::kTickCallSiteAddress), bytes, 5);
}

std::uintptr_t BenchHost::CallTarget() const {
    return simhost::CallTargetAt(space_.Translated(game::kTickCallSiteAddress));
}

std::uintptr_t BenchHost::SiteAddress() const {
    return reinterpret_cast<std::uintptr_t>(space_.Translated(game::kTickCallSiteAddress));
}

std::uintptr_t BenchHost::OriginalCallee() const {
    return reinterpret_cast<std::uintptr_t>(&TickCallee);
}

std::uint32_t BenchHost::helpTexts() const {
    return helpTextCount.load();
}

std::string BenchHost::lastHelpText() const {
    return lastText;
}

std::uint8_t BenchHost::colour(std::int32_t slot) const {
    return records_[static_cast<std::size_t>(slot) * game::kVehicleRecordSize +
                    game::kVehicleColourOffset];
}

}  // namespace bench
