// The plugin's handler of the host's frame. Apart from the rest of the start-up, which is built
// for size: registering it is what builds the code of every frame (the hook, the dispatch and
// this handler), and that is built for speed.
#include <functional>

#include "plugin/host_tick_event.hpp"
#include "src/chromyx_cars.hpp"

void ChromyxCars::RegisterHostTickHandlers() {
    auto& event = plugin::hostTickEvent();
    {
        // One handler for the whole frame: the key chords, then the colour pass if one was
        // asked for. The first handler on the event is what hooks the host's frame.
        std::function<void()> frameHandler = [this] {
            try {
                HandleKeys();
            } catch (...) {
                // A message that could not be built is lost; the frame goes on.
            }
            mainThreadPass.Serve();
        };
        event.AddHandler(event.after, frameHandler);
    }
    mainThreadPass.SetServed(event.IsHooked());
}
