#pragma once

#include <cstdint>

#include "src/colours/main_thread_pass.hpp"

class ChromyxCars;

// The colour cycle: on a thread of its own, for as long as the process lives, it recolours
// every live vehicle once a pass while cycling is on, moves the colour number on and pauses the
// plugin's delay. Made of: its loop (colour_worker.cpp); its schedule (pass_schedule.hpp) and
// pause (pause.hpp) on the plugin's clock (clock.hpp); the hand-off that runs each pass on the
// host's thread (main_thread_pass.hpp); the pass itself (colour_pass.hpp).
class ColourWorker {
  public:
    // What the loop reaches beyond itself: a pass without host frames, the clock and the sleep.
    // These are the product's; a test overrides what it needs (the worker-thread plugin variant,
    // the loop's tests).
    class Seams {
      public:
        Seams() = default;
        Seams(const Seams&) = delete;
        Seams& operator=(const Seams&) = delete;
        Seams(Seams&&) = delete;
        Seams& operator=(Seams&&) = delete;
        virtual ~Seams() = default;

        // A pass where the host's frames do not reach us: none in the product, since nothing
        // then keeps it from racing the host's own changes to its pool. (Where they do, the
        // host's thread runs each pass at its first frame at or after the pass's due time.)
        virtual void RunPassWithoutHostFrames(std::uint8_t colour);
        // Whether the host's frames run the passes where they reach us: the product's do.
        virtual bool PassesOnHostFrames() { return true; }
        // The clock in nanoseconds: SteadyNowNanos.
        virtual std::int64_t Now();
        // Sleeps whole milliseconds: the platform's sleep.
        virtual void SleepMs(std::uint32_t milliseconds);
    };
    // The product's, for the life of the process.
    static Seams& HostSeams();

    explicit ColourWorker(Seams& seams = HostSeams()) : seams_(seams) {}

    // Passes for ever, on the worker's thread.
    [[noreturn]] void Run(ChromyxCars& cars);

    // Set before the worker starts: only a host whose frames reach us can serve a pass.
    void SetHostFramesServed(bool served) { handOff_.SetServed(served); }
    // Host's main thread, once per frame, with the frame's one reading of SteadyNowNanos():
    // runs the pass if one is due.
    void ServeHostFrame(std::int64_t nowNanos) { handOff_.Serve(nowNanos); }

  private:
    MainThreadPass handOff_;
    Seams& seams_;
};
