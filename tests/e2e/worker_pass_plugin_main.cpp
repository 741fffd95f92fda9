// The plugin with its colour pass on the worker thread itself, racing the host's own changes
// to its pool: the churn test shows what the hand-off to the host's thread protects against.
#include <cstdint>

#include "src/chromyx_cars.hpp"
#include "src/colours/colour_pass.hpp"

namespace {

class PassOnWorkerThread : public ColourWorker::Seams {
  public:
    bool PassesOnHostFrames() override { return false; }
    void RunPassWithoutHostFrames(std::uint8_t colour) override { RecolourVehicles(colour); }
};

// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables): the worker's, for ever
PassOnWorkerThread passOnWorkerThread;

}  // namespace

// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables): constructing it starts it
ChromyxCars theChromyxCars{passOnWorkerThread};
