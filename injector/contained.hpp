#pragma once

#include <utility>

namespace injector {

// What the host calls must let no exception escape into the host: i686 unwinds with DWARF
// tables, and the host's frames have none, so an exception that reaches them ends the process.
// Every catch-all of the plugin is one of these two.

// Runs `action`; an exception ends it there and goes no further.
template <class Action>
void contained(Action&& action) noexcept {
    try {
        std::forward<Action>(action)();
    } catch (...) {
        // Contained: the caller goes on as if the action had ended.
    }
}

// Runs `action` and returns its result, or `fallback` when it threw.
template <class Action, class Result>
[[nodiscard]] Result contained(Action&& action, Result fallback) noexcept {
    try {
        return std::forward<Action>(action)();
    } catch (...) {
        return fallback;
    }
}

}  // namespace injector
