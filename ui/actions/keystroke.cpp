/*
 * Turns chord texts into modifiers and a key, writes them back in one fixed order, and decides
 * whether a binding's chord fits a key event. Parsing peels modifier words off the front, lowers
 * what remains and checks it against the known key names. A sequence is split at blanks and each
 * piece goes through the same chord parser, so the first bad piece decides the error.
 */
#include "ui/actions/keystroke.hpp"

#include <algorithm>
#include <array>

namespace ui {

namespace {

// Keys written as one character: US-layout punctuation with and without shift.
constexpr std::string_view kPunctuation = "`-=[]\\;',./~!@#$%^&*()_+{}|:\"<>?";

// Keys written as a word.
constexpr std::array<std::string_view, 17> kNamedKeys = {
    "backspace", "tab",      "enter", "escape", "space", "delete", "insert", "home",    "end",
    "pageup",    "pagedown", "left",  "right",  "up",    "down",   "back",   "forward",
};

// Lowers ASCII letters only, whatever the locale; other bytes pass through unchanged.
std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return out;
}

// At most two digits are read, so the number cannot overflow. A leading zero is refused: "f24"
// passes, "f0", "f01" and "f25" do not.
bool is_function_key(std::string_view key) {
    if (key.size() < 2 || key.size() > 3 || key[0] != 'f') {
        return false;
    }
    int number = 0;
    for (std::size_t i = 1; i < key.size(); ++i) {
        if (key[i] < '0' || key[i] > '9') {
            return false;
        }
        number = number * 10 + (key[i] - '0');
    }
    return key[1] != '0' && number >= 1 && number <= 24;
}

// Sets the modifier a word names; false when the word is not a modifier.
bool apply_modifier(std::string_view word, Modifiers& modifiers) {
    const std::string w = lower(word);
    // Setting a flag twice is harmless, so "ctrl-control-a" reads the same as "ctrl-a".
    if (w == "ctrl" || w == "control" || w == "secondary") {
        modifiers.control = true;
    } else if (w == "alt") {
        modifiers.alt = true;
    } else if (w == "shift") {
        modifiers.shift = true;
    } else if (w == "super") {
        modifiers.platform = true;
    } else if (w == "fn") {
        modifiers.function = true;
    } else {
        return false;
    }
    return true;
}

}  // namespace

// Expects lowered text: "A" is refused here, which is why parse lowers the key first.
bool is_key_name(std::string_view key) {
    if (key.size() == 1) {
        const char c = key[0];
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
               kPunctuation.find(c) != std::string_view::npos;
    }
    return is_function_key(key) || std::find(kNamedKeys.begin(), kNamedKeys.end(), key) != kNamedKeys.end();
}

std::expected<Keystroke, KeystrokeError> Keystroke::parse(std::string_view chord) {
    if (chord.empty()) {
        return std::unexpected(KeystrokeError{"an empty keystroke"});
    }
    Keystroke stroke;
    std::string_view rest = chord;
    // A "-" after at least one character ends a modifier word; a leading "-" is the key itself.
    for (std::size_t dash = rest.find('-', 1); dash != std::string_view::npos; dash = rest.find('-', 1)) {
        // An unknown word ends the loop with the word still in rest, so "hyper-a" is later
        // reported whole as an unknown key.
        if (!apply_modifier(rest.substr(0, dash), stroke.modifiers)) {
            break;
        }
        // For "ctrl--" the dash at index 4 is cut away and "-" remains; the next search starts at
        // 1, finds nothing, and "-" becomes the key.
        rest = rest.substr(dash + 1);
        if (rest.empty()) {
            return std::unexpected(
                KeystrokeError{"no key after the modifiers in \"" + std::string(chord) + "\""});
        }
    }
    stroke.key = lower(rest);
    if (!is_key_name(stroke.key)) {
        return std::unexpected(
            KeystrokeError{"unknown key \"" + std::string(rest) + "\" in \"" + std::string(chord) + "\""});
    }
    return stroke;
}

std::string Keystroke::to_string() const {
    std::string text;
    if (modifiers.control) {
        text += "ctrl-";
    }
    if (modifiers.alt) {
        text += "alt-";
    }
    if (modifiers.shift) {
        text += "shift-";
    }
    if (modifiers.platform) {
        text += "super-";
    }
    if (modifiers.function) {
        text += "fn-";
    }
    return text + key;
}

bool Keystroke::matches(const Keystroke& typed) const {
    if (modifiers == typed.modifiers && key == typed.key) {
        return true;
    }
    // Named keys stop here, since produced text can stand only for a one-character key.
    if (!typed.key_char || *typed.key_char != key || key.size() != 1) {
        return false;
    }
    // Shift went into producing the text, so it is dropped from the event alone. "ctrl-+" thus
    // fits Ctrl+Shift+=, while "shift-+" does not.
    Modifiers unshifted = typed.modifiers;
    unshifted.shift = false;
    return modifiers == unshifted;
}

std::expected<std::vector<Keystroke>, KeystrokeError> parse_keystrokes(std::string_view text) {
    std::vector<Keystroke> strokes;
    std::size_t at = 0;
    while (at < text.size()) {
        // Only spaces and tabs separate chords; a line break would stay inside a chord and make
        // its key unknown.
        if (text[at] == ' ' || text[at] == '\t') {
            ++at;
            continue;
        }
        std::size_t end = at;
        while (end < text.size() && text[end] != ' ' && text[end] != '\t') {
            ++end;
        }
        auto stroke = Keystroke::parse(text.substr(at, end - at));
        if (!stroke) {
            return std::unexpected(std::move(stroke.error()));
        }
        strokes.push_back(std::move(*stroke));
        at = end;
    }
    // Blank text is an error, so a successful result holds at least one chord.
    if (strokes.empty()) {
        return std::unexpected(KeystrokeError{"an empty keystroke"});
    }
    return strokes;
}

}  // namespace ui
