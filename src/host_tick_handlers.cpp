// The plugin's handler of the host's frame. Apart from the rest of the start-up, which is built
// for size: registering it is what builds the code of every frame (the hook, the dispatch and
// this handler), and that is built for speed.
#include "src/host_tick_handlers.hpp"

#include <functional>

#include "injector/contained.hpp"
#include "plugin/host_tick_event.hpp"
#include "src/chromyx_cars.hpp"
#include "src/colours/clock.hpp"

void RegisterHostTickHandlers(ChromyxCars& cars) {
    auto& event = plugin::hostTickEvent();
    {
        // One handler for the whole frame: the key chords, then the frame's stamp and the
        // colour pass if one is due.
        std::function<void()> frameHandler = [&cars] {
            // Read once: the frame's code keeps it in a register rather than reading the
            // capture again after the chords.
            ChromyxCars& plugin = cars;
            // A message that could not be built is lost; the frame goes on.
            injector::contained([&plugin] { plugin.HandleKeys(); });
            plugin.worker.ServeHostFrame(SteadyNowNanos());
        };
        event.AddHandler(event.after, frameHandler);
    }
    cars.worker.SetHostFramesServed(event.IsHooked());
}
