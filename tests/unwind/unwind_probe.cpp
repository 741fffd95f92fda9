// A DLL linked like the plugin whose one function throws, through the runtime's own functions
// or a function object, what the caller names, catches it and tells what it caught. An unwind
// entry missing on the way ends the process instead.
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>

namespace {

// What was caught, for the caller to read after the catch has ended.
char caught[256];

void Throw(int which) {
    std::string text = "abc";
    switch (which) {
        case 1:  // std::string's allocation, asked for more than it can hold
            text.reserve(text.max_size() + 1);
            break;
        case 2:  // the runtime's formatted message
            text = text.substr(4);
            break;
        case 3:  // the runtime's own length check when growing
            text.append(text.max_size(), 'x');
            break;
        case 4: {  // thrown by the callee of a function object
            const std::function<void()> call = [] {
                throw std::runtime_error("from a function object");
            };
            call();
            break;
        }
        default:
            break;
    }
}

}  // namespace

// Returns what the exception it caught said ("out_of_range: ..."), or "nothing thrown".
extern "C" __declspec(dllexport) const char* chromyx_unwind_probe(int which) {
    try {
        Throw(which);
        std::snprintf(caught, sizeof caught, "nothing thrown");
    } catch (const std::length_error& error) {
        std::snprintf(caught, sizeof caught, "length_error: %s", error.what());
    } catch (const std::out_of_range& error) {
        std::snprintf(caught, sizeof caught, "out_of_range: %s", error.what());
    } catch (const std::exception& error) {
        std::snprintf(caught, sizeof caught, "exception: %s", error.what());
    } catch (...) {
        std::snprintf(caught, sizeof caught, "unknown exception");
    }
    return caught;
}
