/*
 * Writes the small machine-code routine that calls the tick callee, and places jumps to the host's
 * implementations at two fixed addresses. The code must be written before RunFrameRoutine enters
 * it.
 */
#include "simhost/host_code.hpp"

#include <cstring>

namespace simhost {
namespace {

// push ebp; mov ebp, esp; nop; nop; call <callee>; pop ebp; ret -- the CALL at the call site.
constexpr std::uint32_t kFrameRoutine = kCallSite - 5;

// `length` is the size of the whole instruction, because the processor counts from the byte after
// it: a five-byte CALL at 0x100 to 0x200 gets 0xFB.
std::int32_t Displacement(const std::uint8_t* from, const void* to, std::uint32_t length) {
    return static_cast<std::int32_t>(reinterpret_cast<std::uintptr_t>(to) -
                                     (reinterpret_cast<std::uintptr_t>(from) + length));
}

void WriteRelative(std::uint8_t opcode, std::uint8_t* at, const void* to) {
    std::uint8_t bytes[5] = {opcode};
    const std::int32_t displacement = Displacement(at, to, 5);
    std::memcpy(bytes + 1, &displacement, 4);
    HostSpace::WriteCode(at, bytes, sizeof bytes);
}

}  // namespace

void HostCode::Write() const {
    std::uint8_t* routine = space_.Translated(kFrameRoutine);
    // These five bytes exactly fill the gap between kFrameRoutine and the call site, so the CALL
    // begins on the call site itself.
    const std::uint8_t prologue[] = {0x55, 0x89, 0xE5, 0x90, 0x90};
    const std::uint8_t epilogue[] = {0x5D, 0xC3};
    HostSpace::WriteCode(routine, prologue, sizeof prologue);
    WriteRelative(0xE8, callSite(), entries_.tickCallee);
    HostSpace::WriteCode(callSite() + 5, epilogue, sizeof epilogue);

    // These jumps go to untranslated addresses, so they are left out where that memory cannot be
    // used.
    if (space_.absolutesUsable()) {
        WriteRelative(0xE9, HostSpace::Absolute(kFindLocalPlayer), entries_.findLocalPlayer);
        WriteRelative(0xE9, HostSpace::Absolute(kShowHelpText), entries_.showHelpText);
    }
}

void HostCode::WriteTaken() const {
    Write();
    // push ebp; mov ebp, esp; nop; nop; nop; call <callee>; pop ebp; ret
    const std::uint8_t nop = 0x90;
    // The CALL now fills offsets 1 to 5 from the call site. Its last byte covers the pop that
    // Write put at 5, so the epilogue is written again at 6.
    HostSpace::WriteCode(callSite(), &nop, 1);
    WriteRelative(0xE8, callSite() + 1, entries_.tickCallee);
    const std::uint8_t epilogue[] = {0x5D, 0xC3};
    HostSpace::WriteCode(callSite() + 6, epilogue, sizeof epilogue);
}

HostCode::FrameRoutine HostCode::frameRoutine() const {
    return reinterpret_cast<FrameRoutine>(space_.Translated(kFrameRoutine));
}

}  // namespace simhost
