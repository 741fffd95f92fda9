#pragma once

#include <cstdint>

#include "src/colours/main_thread_pass.hpp"

class ChromyxCars;

// The colour worker: a thread of its own that, for as long as the process lives, recolours
// every live vehicle once a pass while cycling is on, moves the colour number on and pauses the
// plugin's delay. Made of: its loop (colour_worker.cpp); its schedule (src/colours/pass_schedule.hpp)
// and pause (src/colours/pause.hpp); the hand-off that runs each pass on the host's thread
// (src/colours/main_thread_pass.hpp); the pass itself (src/colours/colour_pass.hpp). Before its first pass it
// writes the start-up log, so that the loader's thread never waits for the file.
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
        // The monotonic clock in nanoseconds: the steady clock.
        virtual std::int64_t Now();
        // Sleeps whole milliseconds: the platform's sleep.
        virtual void SleepMs(std::uint32_t milliseconds);
    };
    // The product's, for the life of the process.
    static Seams& HostSeams();

    explicit ColourWorker(Seams& seams = HostSeams()) : seams_(seams) {}

    // Starts the thread that runs cars.RunColourCycle() and lets it go. Throws the standard
    // library's system error when the thread cannot be created.
    static void Start(ChromyxCars& cars);
    // The thread's body: the start-up log, then passes for ever.
    [[noreturn]] void Run(ChromyxCars& cars);

    // Set before the worker starts: only a host whose frames reach us can serve a pass.
    void SetHostFramesServed(bool served) { handOff_.SetServed(served); }
    // Host's main thread, once per frame, with its stamp (the counter's low 32 bits): keeps
    // the stamp, then runs the pass if one is due.
    void ServeHostFrame(std::uint32_t stamp) { handOff_.Serve(stamp); }

  private:
    MainThreadPass handOff_;
    Seams& seams_;
};
