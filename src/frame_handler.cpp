#include "src/frame_handler.hpp"

#include <windows.h>

#include "injector/contained.hpp"
#include "plugin/host_tick_event.hpp"
#include "src/chromyx_cars.hpp"
#include "src/colours/clock.hpp"

bool FrameOwner::MayTakeOver(std::uint32_t thread, std::uint32_t owner,
                             std::int64_t nowNanos) const noexcept {
    if (owner == 0 || thread == displaced_.load(std::memory_order_relaxed)) return true;
    return nowNanos - ownerSeen_.load(std::memory_order_relaxed) >= kAwayNanos;
}

bool FrameOwner::BeginFrame(std::uint32_t thread, std::int64_t nowNanos) noexcept {
    std::uint32_t owner = owner_.load(std::memory_order_relaxed);
    if (owner != thread) {
        if (!MayTakeOver(thread, owner, nowNanos)) return false;
        // One thread makes the change; another one that tried at the same time stays out.
        if (!owner_.compare_exchange_strong(owner, thread, std::memory_order_relaxed)) return false;
        const bool takesBack = thread == displaced_.load(std::memory_order_relaxed);
        displaced_.store(takesBack ? 0 : owner, std::memory_order_relaxed);
    }
    ownerSeen_.store(nowNanos, std::memory_order_relaxed);
    // A frame of the previous owner's may still be under way: this one is then left out rather
    // than waited for, and the next one is the owner's alone.
    std::uint32_t none = 0;
    if (!running_.compare_exchange_strong(none, thread, std::memory_order_acquire)) return false;
    if (owner_.load(std::memory_order_relaxed) == thread) return true;
    EndFrame();
    return false;
}

void FrameOwner::EndFrame() noexcept {
    running_.store(0, std::memory_order_release);
}

namespace {

// The plugin's part of one host frame.
void RunFrame(ChromyxCars& cars, FrameOwner& owner) {
    // The frame's one clock read, for the ownership rule and the hand-off.
    const std::int64_t nowNanos = SteadyNowNanos();
    if (!owner.BeginFrame(GetCurrentThreadId(), nowNanos)) return;
    // A message that could not be built is lost; the frame goes on.
    injector::contained([&cars] { cars.HandleKeys(); });
    cars.worker.ServeHostFrame(nowNanos);
    owner.EndFrame();
}

}  // namespace

void RegisterFrameHandler(ChromyxCars& cars) {
    // Constant-initialised: the frame finds it without a first-use check.
    static FrameOwner owner;
    auto& event = plugin::hostTickEvent();
    event.AddHandler(event.after, [&cars] { RunFrame(cars, owner); });
    cars.worker.SetHostFramesServed(event.IsHooked());
}
