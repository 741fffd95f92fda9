#pragma once

// What the last attach of a hooker came to.
namespace injector {

enum class [[nodiscard]] attach_outcome{
    not_tried,            // no attach yet (for the host event: no reference matched the build)
    attached,             // the hook runs whenever the host passes through the site
    empty_functor,        // there was no hook to attach
    unreadable_site,      // the site's five bytes are not mapped or not readable
    not_a_relative_call,  // the site holds something other than a five-byte CALL (E8)
    protection_refused,   // the site's protection could not be lifted and it is not writable
};

// A short name for logs.
constexpr const char* attach_outcome_name(attach_outcome outcome) noexcept {
    switch (outcome) {
        case attach_outcome::not_tried:
            return "not tried";
        case attach_outcome::attached:
            return "attached";
        case attach_outcome::empty_functor:
            return "empty functor";
        case attach_outcome::unreadable_site:
            return "unreadable site";
        case attach_outcome::not_a_relative_call:
            return "not a five-byte CALL";
        case attach_outcome::protection_refused:
            return "protection refused";
    }
    return "unknown";
}

}  // namespace injector
