#include "src/main_thread_pass.hpp"

#include "src/colour_pass.hpp"

void MainThreadPass::Ask(Request request) {
    request_.store(request, std::memory_order_release);
    wake_.wait();
}

void MainThreadPass::RunPass(std::uint8_t colour) {
    colour_ = colour;
    Ask(kPass);
}

void MainThreadPass::WaitForFrame() {
    Ask(kFrame);
}

void MainThreadPass::Serve() {
    const int request = request_.load(std::memory_order_acquire);
    if (request == kNothing) return;
    if (request == kPass) RecolourVehicles(colour_);
    request_.store(kNothing, std::memory_order_relaxed);
    wake_.signal();
}
