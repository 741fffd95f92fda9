/*
 * Turns the four key codes in the settings into lines of warning, changing none of the values.
 * KeyNotes runs two passes over one list: first the codes outside the key range, then the codes
 * that coincide, and the notes keep that order. The second pass skips codes out of range, so two
 * settings with the same unusable code get a note each from the first pass and none about sharing.
 */
#include "src/log/key_notes.hpp"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "src/platform/decimal_text.hpp"
#include "src/log/joined_text.hpp"
#include "src/keys/key_names.hpp"
#include "src/log/startup_verdict.hpp"

namespace {

// The three function keys, with what their chord does, in the file's order.
struct FunctionKey {
    // A reference, not a copy: AddSharedKeyNotes tells the TOGGLE entry by the address of its key.
    const SettingKey& key;
    std::int32_t SettingsValues::*field;
    const char* lost;   // what the player cannot do without the chord
    const char* alone;  // what pressing INDEX alone does when it is this key too
};

const FunctionKey kFunctionKeys[] = {
    {kAddKey, &SettingsValues::keyAdd, "the delay cannot be made longer in game",
     "makes the delay longer while cycling is on"},
    {kSubKey, &SettingsValues::keySub, "the delay cannot be made shorter in game",
     "makes the delay shorter while cycling is on"},
    {kToggleKey, &SettingsValues::keyToggle, "cycling cannot be switched on or off in game",
     "switches cycling on or off"},
};

// The effect comes without its full stop, which is added here; SameKeyNote leaves the ending to
// its callers.
std::string NoKeyNote(const char* name, std::int32_t code,
                      std::initializer_list<std::string_view> effect) {
    // The number texts are temporaries that last until this statement ends, by which time
    // JoinedText has copied them.
    std::string note =
        JoinedText({"Note: ", name, "=", ToDecimalText(code), " is no key (key codes go from ",
                    ToDecimalText(kFirstKeyCode), " to ", ToDecimalText(kLastKeyCode), "): "});
    AppendText(note, effect);
    note += '.';
    return note;
}

void AddKeyCodeNotes(const SettingsValues& values, std::vector<std::string>& notes) {
    // INDEX is part of every chord, so one note covers all three; the loop still reports each
    // function key's own code.
    if (!IsKeyCode(values.keyIndex)) {
        notes.push_back(NoKeyNote(kIndexKey.name, values.keyIndex, {"no chord can be pressed"}));
    }
    for (const FunctionKey& f : kFunctionKeys) {
        const std::int32_t code = values.*f.field;
        if (IsKeyCode(code)) continue;
        notes.push_back(NoKeyNote(
            f.key.name, code, {"the chord INDEX+", f.key.name, " cannot be pressed, so ", f.lost}));
    }
}

// "Note: <name> is the same key as <sameAs> (<key>): " and then the rest.
std::string SameKeyNote(const char* name, const char* sameAs, std::int32_t code,
                        std::initializer_list<std::string_view> rest) {
    std::string note = JoinedText(
        {"Note: ", name, " is the same key as ", sameAs, " (", KeyNameText(code), "): "});
    AppendText(note, rest);
    return note;
}

// With TOGGLE on INDEX, every chord presses TOGGLE too: what the delay chords then do.
std::string DelayChordsAlsoToggle(const SettingsValues& values) {
    std::string chords;
    int count = 0;
    for (const std::int32_t code : {values.keyAdd, values.keySub}) {
        if (code == values.keyIndex || !IsKeyCode(code)) continue;
        // For ADD itself count is still 0, so this can only drop SUB, and the shared chord is
        // named once.
        if (count > 0 && code == values.keyAdd) continue;  // ADD and SUB on one key
        AppendText(chords, {count > 0 ? " and " : "", ChordText(values.keyIndex, code)});
        ++count;
    }
    // With no delay chord to name, the caller's sentence ends where it stands.
    if (count == 0) return {};
    return JoinedText({count > 1 ? ", and so do " : ", and so does ", chords,
                       ": a press that switches cycling on also changes the delay, one that "
                       "switches it off changes nothing else"});
}

// With INDEX, ADD and SUB all 9 and TOGGLE 82, the loop adds a note for ADD and one for SUB, and
// the ADD and SUB comparison at the end adds none, as both are INDEX. With INDEX 9 and the other
// three 82, the loop adds none and each of the three comparisons adds one.
void AddSharedKeyNotes(const SettingsValues& values, std::vector<std::string>& notes) {
    const std::int32_t index = values.keyIndex;
    for (const FunctionKey& f : kFunctionKeys) {
        const std::int32_t code = values.*f.field;
        if (code != index || !IsKeyCode(code)) continue;
        std::string note = SameKeyNote(f.key.name, kIndexKey.name, code,
                                       {"pressing ", KeyNameText(code), " alone ", f.alone});
        if (&f.key == &kToggleKey) note += DelayChordsAlsoToggle(values);
        // Added last, because the text about the delay chords continues the same sentence.
        note += '.';
        notes.push_back(note);
    }
    // The first pass has already said that no chord can be pressed, so what a shared chord would
    // do no longer matters.
    if (!IsKeyCode(index)) return;
    // Two function keys on one key: the chord runs both actions, in the order they are checked.
    const std::int32_t add = values.keyAdd;
    const std::int32_t sub = values.keySub;
    const std::int32_t toggle = values.keyToggle;
    // A key that is also INDEX has had its notes from the loop above.
    if (add == toggle && add != index && IsKeyCode(add)) {
        notes.push_back(SameKeyNote(
            kAddKey.name, kToggleKey.name, add,
            {ChordText(index, add), " also makes the delay longer when it switches cycling on."}));
    }
    if (sub == toggle && sub != index && IsKeyCode(sub)) {
        notes.push_back(SameKeyNote(
            kSubKey.name, kToggleKey.name, sub,
            {ChordText(index, sub), " also makes the delay shorter when it switches cycling on."}));
    }
    if (add == sub && add != index && IsKeyCode(add)) {
        notes.push_back(SameKeyNote(kSubKey.name, kAddKey.name, add,
                                    {ChordText(index, add),
                                     " makes the delay longer and at once shorter again, so the "
                                     "two cancel out."}));
    }
}

}  // namespace

// The list is empty exactly when all four codes are keys and no two are the same.
std::vector<std::string> KeyNotes(const SettingsValues& values) {
    std::vector<std::string> notes;
    AddKeyCodeNotes(values, notes);
    AddSharedKeyNotes(values, notes);
    return notes;
}
