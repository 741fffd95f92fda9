#include "src/main_thread_pass.hpp"

#include <windows.h>

#include "src/colour_pass.hpp"

bool WakeEvent::Ready() {
    if (!tried_) {
        tried_ = true;
        handle_ = ::CreateEventA(nullptr, FALSE, FALSE, nullptr);
    }
    return handle_ != nullptr;
}

WakeEvent::~WakeEvent() {
    if (handle_ != nullptr) ::CloseHandle(handle_);
}

void WakeEvent::signal() {
    ::SetEvent(handle_);
}

void WakeEvent::wait() {
    ::WaitForSingleObject(handle_, INFINITE);
}

void MainThreadPass::Ask(Request request) {
    // The release store below publishes the event to the host's thread.
    static_cast<void>(wake_.Ready());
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

void MainThreadPass::ServeRequest() {
    // A claim is an exchange, so a second serving thread or a pass that re-enters the site
    // finds the request gone and neither runs it again nor wakes the worker before its pass is
    // done.
    const int request = request_.exchange(kNothing, std::memory_order_acquire);
    if (request == kNothing) return;
    if (request == kPass) RecolourVehicles(colour_);
    wake_.signal();
}
