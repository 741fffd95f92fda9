/*
 * Turns the time of a frame into the keys held at that moment. At() first lets an old press go,
 * then asks NextTyped() for the next chord, from the tour table or from typed keys, and reports
 * the end only with no press in progress. The times passed in must not go backwards.
 */
#include "simhost/demo_script.hpp"

#include "simhost/chord_keys.hpp"

namespace simhost {
namespace {

// Three entries share the same keys and differ in meaning: the tour knows which way its switch
// goes, a typed key does not.
const DemoChord kToggleChord{"switch on/off", {kIndex, kToggle}};
const DemoChord kOnChord{"switch on", {kIndex, kToggle}};
const DemoChord kOffChord{"switch off", {kIndex, kToggle}};
const DemoChord kAddChord{"slower: longer delay", {kIndex, kAdd}};
const DemoChord kSubChord{"faster: shorter delay", {kIndex, kSub}};

// One press: INDEX alone first, then the function key too, then both up.
constexpr std::int64_t kSecondKeyAfterMs = 40;
// Counted, like its neighbours, from the start of the press: one begun at 1000 ms adds its second
// key from 1040, is released from 1160 and lets the next begin from 1260.
constexpr std::int64_t kReleaseAfterMs = 160;
constexpr std::int64_t kNextPressAfterMs = 260;

// A person may play for a while, not for ever.
constexpr std::int64_t kKeyboardLimitMs = 10 * 60 * 1000;

}  // namespace

bool IsDelayChord(const std::vector<int>& keys) {
    bool index = false;
    bool delayKey = false;
    for (const int key : keys) {
        index = index || key == kIndex;
        delayKey = delayKey || key == kAdd || key == kSub;
    }
    return index && delayKey;
}

// Any name but "keyboard" plays the tour.
DemoScript::DemoScript(const std::string& name) {
    if (name == "keyboard") {
        input_ = std::make_unique<DemoKeyInput>();
        endMs_ = kKeyboardLimitMs;
        return;
    }
    // At the default 250 ms a step every quarter second; each chord leaves time to see it.
    tour_ = {{1000, &kOnChord},
             {3500, &kAddChord},
             {4700, &kAddChord},
             {7000, &kSubChord},
             {8600, &kOffChord}};
    endMs_ = 9700;
}

const DemoChord* DemoScript::NextTyped(std::int64_t ms) {
    if (input_ == nullptr) {
        // An entry whose time passed during another press is not lost; the next call that may
        // press takes it.
        if (nextTour_ < tour_.size() && ms >= tour_[nextTour_].atMs)
            return tour_[nextTour_++].chord;
        return nullptr;
    }
    // Keys without a meaning are used up in the same call. The first one with a meaning ends the
    // loop, and those typed behind it wait for a later call.
    for (char key = input_->Next(); key != 0; key = input_->Next()) {
        switch (key) {
            case 't':
            case 'T':
                return &kToggleChord;
            case 'e':
            case 'E':
                return &kAddChord;
            case 'q':
            case 'Q':
                return &kSubChord;
            case 'x':
            case 'X':
                quit_ = true;
                return nullptr;
            default:
                break;  // anything else is ignored
        }
    }
    if (input_->Ended()) quit_ = true;
    return nullptr;
}

DemoScript::Moment DemoScript::At(std::int64_t ms) {
    Moment moment;
    if (active_ != nullptr && ms - activeSinceMs_ >= kReleaseAfterMs) {
        moment.released = active_;
        active_ = nullptr;
    }
    // A late frame can release one press and start the next in the same call.
    if (active_ == nullptr && !quit_ && ms >= freeFromMs_) {
        if (const DemoChord* chord = NextTyped(ms)) {
            active_ = chord;
            activeSinceMs_ = ms;
            freeFromMs_ = ms + kNextPressAfterMs;
            moment.pressed = chord;
        }
    }
    if (active_ != nullptr) {
        moment.keysDown.push_back(active_->keys[0]);
        if (ms - activeSinceMs_ >= kSecondKeyAfterMs) moment.keysDown.push_back(active_->keys[1]);
    }
    // A press in progress is finished first, even past the end time.
    moment.over = active_ == nullptr && (quit_ || ms >= endMs_);
    return moment;
}

}  // namespace simhost
