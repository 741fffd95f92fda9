#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "simhost/host_code.hpp"
#include "simhost/host_space.hpp"

// The host as the plugin sees it, inside this process: the code bytes of build 1001, a
// frame routine around the five-byte CALL at 0x53E981, the player lookup and the help text
// at their addresses, and a pool of live vehicles behind the pointer at 0xB74494.
namespace bench {

class BenchHost {
  public:
    static constexpr std::int32_t kVehicles = 110;
    // What the site's callee returns; the host must get it back through any hook.
    static constexpr std::uintptr_t kCalleeResult = 0x600DF00D;

    bool Init(std::string& error);

    // One pass of the host's frame routine through the call site.
    void* RunFrame() const { return reinterpret_cast<void*>(std::uintptr_t{routine_()}); }
    // The five bytes at the call site, read or put back as they stand.
    void ReadSite(std::uint8_t (&bytes)[5]) const;
    void WriteSite(const std::uint8_t (&bytes)[5]) const;
    // Where the CALL at the site leads now.
    std::uintptr_t CallTarget() const;
    // Where the site's five bytes lie in this process.
    std::uintptr_t SiteAddress() const;
    std::uintptr_t OriginalCallee() const;

    std::uint32_t helpTexts() const;
    // Host's main thread only, like the help text itself.
    std::string lastHelpText() const;
    std::uint8_t colour(std::int32_t slot) const;

  private:
    simhost::HostSpace space_;
    simhost::HostCode::FrameRoutine routine_ = nullptr;
    std::vector<std::uint8_t> records_;
    std::vector<std::int8_t> flags_;
};

}  // namespace bench
