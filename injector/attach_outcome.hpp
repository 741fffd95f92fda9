#pragma once

// What a change of a site's hook list came to: an attach, a detach or a move.
namespace injector {

enum class [[nodiscard]] attach_outcome{
    not_tried,            // no attach yet (for the host event: no reference matched the build)
    attached,             // the hook runs whenever the host passes through the site
    detached,             // the hook is gone; with the last one the site has its bytes back
    moved,                // the hook is the new hooker's, at the end of the list
    not_hooked,           // the hooker had no hook to detach or move
    empty_functor,        // there was no hook to attach
    unreadable_site,      // the site's five bytes are not mapped or not readable
    not_a_relative_call,  // the site holds something other than a five-byte CALL (E8)
    protection_refused,   // the site's protection could not be lifted and it is not writable
    inside_a_pass,        // asked for while a pass runs: the list stays as it was
};

// A short name for logs.
constexpr const char* attach_outcome_name(attach_outcome outcome) noexcept {
    switch (outcome) {
        case attach_outcome::not_tried:
            return "not tried";
        case attach_outcome::attached:
            return "attached";
        case attach_outcome::detached:
            return "detached";
        case attach_outcome::moved:
            return "moved";
        case attach_outcome::not_hooked:
            return "no hook";
        case attach_outcome::empty_functor:
            return "empty functor";
        case attach_outcome::unreadable_site:
            return "unreadable site";
        case attach_outcome::not_a_relative_call:
            return "not a five-byte CALL";
        case attach_outcome::protection_refused:
            return "protection refused";
        case attach_outcome::inside_a_pass:
            return "refused inside a pass";
    }
    return "unknown";
}

}  // namespace injector
