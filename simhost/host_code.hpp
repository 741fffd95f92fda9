#pragma once

#include <cstdint>

#include "simhost/host_space.hpp"

namespace simhost {

// Machine code at the host addresses: the frame routine around the five-byte CALL at the
// call site, and the two host functions as jumps into the host's C++ implementations.
class HostCode {
  public:
    explicit HostCode(const HostSpace& space) : space_(space) {}

    void Write();
    // Runs the frame routine once; returns what its CALL returned.
    std::uint32_t RunFrameRoutine() const;
    std::uint8_t* callSite() const { return space_.Translated(kCallSite); }

  private:
    const HostSpace& space_;
};

}  // namespace simhost
