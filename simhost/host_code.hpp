#pragma once

#include <cstdint>

#include "simhost/host_space.hpp"

namespace simhost {

// What the host's code leads to: the callee of the CALL at the call site and the host's own
// implementations of its two functions.
struct HostEntries {
    const void* tickCallee;
    const void* findLocalPlayer;
    const void* showHelpText;
};

// Machine code at the host addresses: the frame routine around the five-byte CALL at the
// call site, and the two host functions as jumps to their implementations.
class HostCode {
  public:
    using FrameRoutine = std::uint32_t (*)();

    HostCode(const HostSpace& space, const HostEntries& entries)
        : space_(space), entries_(entries) {}

    void Write() const;
    // The same routine as another program that rewrote the call site first would leave it:
    // a NOP where the CALL began and the CALL one byte later, so the five bytes at the call
    // site are no CALL, while the callee still runs once per frame.
    void WriteTaken() const;
    // Runs the frame routine once; returns what its CALL returned.
    std::uint32_t RunFrameRoutine() const { return frameRoutine()(); }
    FrameRoutine frameRoutine() const;
    std::uint8_t* callSite() const { return space_.Translated(kCallSite); }

  private:
    const HostSpace& space_;
    HostEntries entries_;
};

}  // namespace simhost
