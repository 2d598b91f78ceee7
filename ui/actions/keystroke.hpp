#pragma once

// Keystrokes: the modifiers and key of one chord, as the keymap's texts write them and as key
// events carry them.
//
// Chord syntax: modifier words each followed by "-", then the key: "secondary-c", "ctrl-shift-pageup",
// "shift-1", "-", "ctrl--", "+". Modifier words, in any order and letter case: "ctrl" (or "control"),
// "alt", "shift", "super" (the Windows key), "fn", and "secondary", the platform's command modifier
// (Control on Windows and Linux). The key is the part after the last modifier word; key names are
// lower case (ASCII letters are lowered): letters, digits, the punctuation of a US keyboard with and
// without shift, "backspace", "tab", "enter", "escape", "space", "delete", "insert", "home", "end",
// "pageup", "pagedown", "left", "right", "up", "down", "f1" to "f24", and "back" and "forward" (the
// Browser Back and Forward keys). Anything else is an error.
//
// A key event names the unshifted key, with shift as a modifier, and the text the press produced
// (`key_char`): Shift+= on a US layout is {shift, "=", "+"}. A binding's chord matches it by key and
// modifiers, or by the produced text with the other modifiers ("+" matches that event too).

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ui {

struct Modifiers {
    bool control = false;
    bool alt = false;
    bool shift = false;
    bool platform = false;  // the Windows key
    bool function = false;
    constexpr bool operator==(const Modifiers&) const = default;

    constexpr bool any() const { return control || alt || shift || platform || function; }
    // The platform's command modifier: Control on Windows and Linux.
    constexpr bool secondary() const { return control; }
};

struct KeystrokeError {
    std::string message;
    bool operator==(const KeystrokeError&) const = default;
};

struct Keystroke {
    Modifiers modifiers;
    std::string key;                      // the key's name, unshifted, lower case
    std::optional<std::string> key_char;  // the text the press produced (typed events only)

    // One chord: "ctrl-shift-z".
    static std::expected<Keystroke, KeystrokeError> parse(std::string_view chord);
    // The canonical text: modifiers in the order ctrl, alt, shift, super, fn, then the key.
    std::string to_string() const;
    // Whether this chord (of a binding) matches `typed` (of a key event).
    bool matches(const Keystroke& typed) const;
    // Equal modifiers and key (key_char ignored).
    bool same_chord(const Keystroke& other) const { return modifiers == other.modifiers && key == other.key; }
};

// One or more chords separated by white space: "secondary-k secondary-z".
std::expected<std::vector<Keystroke>, KeystrokeError> parse_keystrokes(std::string_view text);

// Whether `key` is a key name of the syntax above.
bool is_key_name(std::string_view key);

}  // namespace ui
