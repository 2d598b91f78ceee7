/*
 * Turns SDL events into the framework's input events, and key names back into SDL keycodes and
 * modifier bits for made-up input. Both directions read the same tables: named keys, and a string
 * of characters whose SDL keycode is the character itself. translate is the main path: it scales
 * positions, reads the modifiers, and for keys calls key_name and then key_text. An event with no
 * counterpart, such as an unnamed key, comes out as none.
 */
#include "ui/sdl/sdl_input.hpp"

#include <SDL.h>

#include <array>
#include <utility>

namespace ui::sdl_input {

namespace {

// Several keycodes may share a name, as the two enter keys do. keycode() returns the first entry
// with a name, so the order of the table decides which key a name maps back to: "enter" gives
// SDLK_RETURN.
struct NamedKey {
    SDL_Keycode keycode;
    std::string_view name;
};

// Keys whose name is not the character SDL's keycode stands for.
constexpr std::array<NamedKey, 48> kNamedKeys = {{
    {SDLK_BACKSPACE, "backspace"},
    {SDLK_TAB, "tab"},
    {SDLK_RETURN, "enter"},
    {SDLK_KP_ENTER, "enter"},
    {SDLK_ESCAPE, "escape"},
    {SDLK_SPACE, "space"},
    {SDLK_DELETE, "delete"},
    {SDLK_INSERT, "insert"},
    {SDLK_HOME, "home"},
    {SDLK_END, "end"},
    {SDLK_PAGEUP, "pageup"},
    {SDLK_PAGEDOWN, "pagedown"},
    {SDLK_LEFT, "left"},
    {SDLK_RIGHT, "right"},
    {SDLK_UP, "up"},
    {SDLK_DOWN, "down"},
    {SDLK_AC_BACK, "back"},
    {SDLK_AC_FORWARD, "forward"},
    {SDLK_F1, "f1"},
    {SDLK_F2, "f2"},
    {SDLK_F3, "f3"},
    {SDLK_F4, "f4"},
    {SDLK_F5, "f5"},
    {SDLK_F6, "f6"},
    {SDLK_F7, "f7"},
    {SDLK_F8, "f8"},
    {SDLK_F9, "f9"},
    {SDLK_F10, "f10"},
    {SDLK_F11, "f11"},
    {SDLK_F12, "f12"},
    {SDLK_F13, "f13"},
    {SDLK_F14, "f14"},
    {SDLK_F15, "f15"},
    {SDLK_F16, "f16"},
    {SDLK_F17, "f17"},
    {SDLK_F18, "f18"},
    {SDLK_F19, "f19"},
    {SDLK_F20, "f20"},
    {SDLK_F21, "f21"},
    {SDLK_F22, "f22"},
    {SDLK_F23, "f23"},
    {SDLK_F24, "f24"},
    {SDLK_KP_0, "0"},
    {SDLK_KP_1, "1"},
    {SDLK_KP_2, "2"},
    {SDLK_KP_PLUS, "+"},
    {SDLK_KP_MINUS, "-"},
    {SDLK_KP_PERIOD, "."},
}};

// The shifted characters of a US keyboard.
constexpr std::array<std::pair<char, char>, 21> kShifted = {{
    {'1', '!'},  {'2', '@'}, {'3', '#'},  {'4', '$'}, {'5', '%'}, {'6', '^'}, {'7', '&'},
    {'8', '*'},  {'9', '('}, {'0', ')'},  {'-', '_'}, {'=', '+'}, {'[', '{'}, {']', '}'},
    {'\\', '|'}, {';', ':'}, {'\'', '"'}, {',', '<'}, {'.', '>'}, {'/', '?'}, {'`', '~'},
}};

// One-character key names: ASCII letters, digits and US punctuation.
constexpr std::string_view kCharacters = "abcdefghijklmnopqrstuvwxyz0123456789-=[]\\;',./`";

std::optional<MouseButton> button(std::uint8_t sdl_button) {
    switch (sdl_button) {
        case SDL_BUTTON_LEFT:
            return MouseButton::Left;
        case SDL_BUTTON_RIGHT:
            return MouseButton::Right;
        case SDL_BUTTON_MIDDLE:
            return MouseButton::Middle;
        case SDL_BUTTON_X1:
            return MouseButton::Back;
        case SDL_BUTTON_X2:
            return MouseButton::Forward;
        default:
            return std::nullopt;
    }
}

// Reduces SDL's mask of held buttons to one. Left wins over right and right over middle, so a drag
// with left and right both down reports Left. Nothing held, or only a side button, gives none.
std::optional<MouseButton> held_button(std::uint32_t state) {
    if ((state & SDL_BUTTON_LMASK) != 0) {
        return MouseButton::Left;
    }
    if ((state & SDL_BUTTON_RMASK) != 0) {
        return MouseButton::Right;
    }
    if ((state & SDL_BUTTON_MMASK) != 0) {
        return MouseButton::Middle;
    }
    return std::nullopt;
}

}  // namespace

// The returned view points into the static tables, so it stays valid for the whole run.
std::optional<std::string_view> key_name(int keycode) {
    for (const NamedKey& key : kNamedKeys) {
        if (key.keycode == keycode) {
            return key.name;
        }
    }
    // The range check must come before the cast to char. SDL gives keys without a character codes
    // with a high bit set: caps lock is 0x40000039, and cut down to a char it would pass for '9'.
    if (keycode > 0 && keycode < 128) {
        const std::size_t at = kCharacters.find(static_cast<char>(keycode));
        if (at != std::string_view::npos) {
            return kCharacters.substr(at, 1);
        }
    }
    return std::nullopt;
}

std::optional<std::string> key_text(std::string_view key, bool shift) {
    if (key == "space") {
        return " ";
    }
    // Longer names such as "enter" or "f1" stand for keys that type no character here.
    if (key.size() != 1) {
        return std::nullopt;
    }
    const char c = key[0];
    if (c >= 'a' && c <= 'z') {
        // The letters are contiguous in ASCII, so 'c' with shift is 99 - 97 + 65 = 67, which is
        // 'C'.
        return std::string(1, shift ? static_cast<char>(c - 'a' + 'A') : c);
    }
    if (!shift) {
        return std::string(1, c);
    }
    for (auto [plain, shifted] : kShifted) {
        if (plain == c) {
            return std::string(1, shifted);
        }
    }
    // A character with no shifted partner in the table, such as the keypad's "+", stays as it is.
    return std::string(1, c);
}

Modifiers modifiers(unsigned sdl_mod) {
    Modifiers m;
    // KMOD_CTRL and its siblings cover the left and right keys together, so either side sets the
    // flag.
    m.control = (sdl_mod & KMOD_CTRL) != 0;
    m.alt = (sdl_mod & KMOD_ALT) != 0;
    m.shift = (sdl_mod & KMOD_SHIFT) != 0;
    m.platform = (sdl_mod & KMOD_GUI) != 0;
    return m;
}

std::optional<int> keycode(std::string_view key) {
    // Characters are tried before the table, so "0" gives the key of the main row and not the
    // keypad key that shares the name.
    if (key.size() == 1 && kCharacters.find(key[0]) != std::string_view::npos) {
        return static_cast<int>(key[0]);  // SDL's keycode of a character key is the character
    }
    for (const NamedKey& named : kNamedKeys) {
        if (named.name == key) {
            return named.keycode;
        }
    }
    return std::nullopt;
}

// Sets the left-hand bit for each modifier. modifiers() accepts either side, so converting there
// and back gives the same flags.
unsigned sdl_modifiers(const Modifiers& m) {
    unsigned bits = 0;
    bits |= m.control ? static_cast<unsigned>(KMOD_LCTRL) : 0u;
    bits |= m.alt ? static_cast<unsigned>(KMOD_LALT) : 0u;
    bits |= m.shift ? static_cast<unsigned>(KMOD_LSHIFT) : 0u;
    bits |= m.platform ? static_cast<unsigned>(KMOD_LGUI) : 0u;
    return bits;
}

std::optional<PlatformInput> translate(const SDL_Event& event, float scale) {
    // SDL's whole-number positions become logical ones: x = 150 at scale 1.5 gives 100. The scale
    // must not be zero.
    auto at = [scale](int x, int y) {
        return Point{static_cast<float>(x) / scale, static_cast<float>(y) / scale};
    };
    // SDL's mouse events carry no modifiers of their own, so the keyboard's current state is read.
    // Key events use the state stored in the event instead.
    const Modifiers mods = modifiers(static_cast<unsigned>(SDL_GetModState()));
    switch (event.type) {
        case SDL_MOUSEMOTION:
            return MouseMoveEvent{at(event.motion.x, event.motion.y), held_button(event.motion.state), mods};
        case SDL_MOUSEBUTTONDOWN:
            if (auto b = button(event.button.button)) {
                // The click count is raised to at least 1, so a press reported with 0 clicks still
                // counts as a single one.
                return MouseDownEvent{*b, at(event.button.x, event.button.y), mods,
                                      std::max<int>(event.button.clicks, 1)};
            }
            return std::nullopt;
        case SDL_MOUSEBUTTONUP:
            if (auto b = button(event.button.button)) {
                return MouseUpEvent{*b, at(event.button.x, event.button.y), mods,
                                    std::max<int>(event.button.clicks, 1)};
            }
            return std::nullopt;
        case SDL_MOUSEWHEEL: {
            int x = 0;
            int y = 0;
            // The x and y of a wheel event are scroll amounts, not a position, so the pointer's
            // place has to be asked for.
            SDL_GetMouseState(&x, &y);
            // A flipped direction means SDL reports the opposite sign, and negating it gives both
            // settings one meaning. A preciseY of 1 then becomes 3 lines, or -3 when flipped.
            const float flip = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
            // Notches, in lines; three lines a notch, as Windows' default.
            return ScrollWheelEvent{
                at(x, y),
                ScrollDelta{ScrollDelta::Unit::Lines,
                            {event.wheel.preciseX * flip * 3, event.wheel.preciseY * flip * 3}},
                mods};
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            const Modifiers key_mods = modifiers(event.key.keysym.mod);
            // Pressing or releasing a modifier key gives a change of modifiers and not a key
            // event. This comes before the name lookup, which has no entry for these keys and
            // would drop them.
            if (event.key.keysym.sym == SDLK_LCTRL || event.key.keysym.sym == SDLK_RCTRL ||
                event.key.keysym.sym == SDLK_LSHIFT || event.key.keysym.sym == SDLK_RSHIFT ||
                event.key.keysym.sym == SDLK_LALT || event.key.keysym.sym == SDLK_RALT ||
                event.key.keysym.sym == SDLK_LGUI || event.key.keysym.sym == SDLK_RGUI) {
                return ModifiersChangedEvent{key_mods};
            }
            const auto name = key_name(event.key.keysym.sym);
            if (!name) {
                return std::nullopt;
            }
            Keystroke keystroke{key_mods, std::string(*name), std::nullopt};
            if (event.type == SDL_KEYUP) {
                return KeyUpEvent{std::move(keystroke)};
            }
            // Text is attached only when no modifier but shift is held, so that a shortcut is not
            // taken for typing. Shift with "=" keeps the key "=" and gets the text "+"; control
            // with "s" gets no text. Releases have returned above and carry none.
            if (!key_mods.control && !key_mods.alt && !key_mods.platform) {
                keystroke.key_char = key_text(*name, key_mods.shift);
            }
            return KeyDownEvent{std::move(keystroke), event.key.repeat != 0};
        }
        case SDL_TEXTINPUT:
            return TextInputEvent{event.text.text};
        default:
            return std::nullopt;
    }
}

}  // namespace ui::sdl_input
