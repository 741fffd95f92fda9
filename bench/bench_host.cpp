#include "bench/bench_host.hpp"

#include <atomic>
#include <cstring>

#include "game/host_addresses.hpp"
#include "game/vehicle_pool.hpp"
#include "simhost/build_signature.hpp"

namespace bench {
namespace {

// push ebp; mov ebp, esp; nop; nop; then the CALL at the site; then pop ebp; ret.
constexpr std::uint32_t kFrameRoutine = game::kTickCallSiteAddress - 5;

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

void WriteRelative(std::uint8_t opcode, std::uint8_t* at, const void* to) {
    std::uint8_t bytes[5] = {opcode};
    const auto displacement = static_cast<std::int32_t>(reinterpret_cast<std::uintptr_t>(to) -
                                                        (reinterpret_cast<std::uintptr_t>(at) + 5));
    std::memcpy(bytes + 1, &displacement, 4);
    simhost::HostSpace::WriteCode(at, bytes, sizeof bytes);
}

}  // namespace

bool BenchHost::Init(std::string& error) {
    if (!space_.Init(error)) return false;
    if (space_.rebased()) {
        error = "the host image was moved from 0x400000";
        return false;
    }
    simhost::WriteBuildSignature(space_, 1001);

    std::uint8_t* routine = space_.Translated(kFrameRoutine);
    const std::uint8_t prologue[] = {0x55, 0x89, 0xE5, 0x90, 0x90};
    const std::uint8_t epilogue[] = {0x5D, 0xC3};
    simhost::HostSpace::WriteCode(routine, prologue, sizeof prologue);
    std::uint8_t* site = space_.Translated(game::kTickCallSiteAddress);
    WriteRelative(0xE8, site, reinterpret_cast<const void*>(&TickCallee));
    simhost::HostSpace::WriteCode(site + 5, epilogue, sizeof epilogue);
    routine_ = reinterpret_cast<void* (*)()>(routine);

    WriteRelative(0xE9, simhost::HostSpace::Absolute(game::kFindLocalPlayerAddress),
                  reinterpret_cast<const void*>(&FindLocalPlayer));
    WriteRelative(0xE9, simhost::HostSpace::Absolute(game::kShowHelpTextAddress),
                  reinterpret_cast<const void*>(&ShowHelpText));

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
    const std::uint8_t* site = space_.Translated(game::kTickCallSiteAddress);
    if (site[0] != 0xE8) return 0;
    std::int32_t displacement = 0;
    std::memcpy(&displacement, site + 1, 4);
    return reinterpret_cast<std::uintptr_t>(site) + 5 + static_cast<std::uint32_t>(displacement);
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
