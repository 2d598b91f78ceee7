/*
 * Checks the translation from SDL events to the framework's input without opening a window: key
 * names and typed text are asked for directly, while key and mouse events are filled in by hand
 * and passed to translate() with a scale.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include "ui/actions/keystroke.hpp"
#include "ui/sdl/sdl_input.hpp"

namespace ui {
namespace {

// Ties two tables together: a name that key_name() gives but is_key_name() rejects would be a key
// no binding could be written for.
TEST(SdlInput, EveryKeyNameIsOneTheKeymapKnows) {
    const SDL_Keycode keys[] = {
        SDLK_a,           SDLK_z,         SDLK_0,         SDLK_9,     SDLK_MINUS, SDLK_EQUALS,
        SDLK_LEFTBRACKET, SDLK_BACKSLASH, SDLK_SEMICOLON, SDLK_QUOTE, SDLK_COMMA, SDLK_SLASH,
        SDLK_BACKQUOTE,   SDLK_RETURN,    SDLK_ESCAPE,    SDLK_TAB,   SDLK_SPACE, SDLK_BACKSPACE,
        SDLK_DELETE,      SDLK_HOME,      SDLK_PAGEDOWN,  SDLK_LEFT,  SDLK_F1,    SDLK_F24,
        SDLK_AC_BACK,     SDLK_AC_FORWARD};
    for (SDL_Keycode key : keys) {
        SCOPED_TRACE(SDL_GetKeyName(key));
        const auto name = sdl_input::key_name(key);
        ASSERT_TRUE(name.has_value());
        EXPECT_TRUE(is_key_name(*name)) << *name;
    }
    // A key without a name gives nullopt, not an empty string.
    EXPECT_FALSE(sdl_input::key_name(SDLK_CAPSLOCK).has_value());
}

// Text is expected for printable keys, Space included. Enter and Left have names but type nothing,
// with or without Shift.
TEST(SdlInput, KeyTextFollowsAUsLayout) {
    struct Case {
        std::string_view key;
        bool shift;
        std::optional<std::string> text;
    };
    const Case cases[] = {
        {"a", false, "a"},
        {"a", true, "A"},
        {"=", true, "+"},
        {"1", true, "!"},
        {"/", true, "?"},
        {"space", false, " "},
        {"enter", false, std::nullopt},
        {"left", true, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + (c.shift ? " shifted" : ""));
        EXPECT_EQ(sdl_input::key_text(c.key, c.shift), c.text);
    }
}

TEST(SdlInput, TranslatesKeysWithModifiersAndRepeat) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.keysym.sym = SDLK_c;
    event.key.keysym.mod = KMOD_LCTRL | KMOD_LSHIFT;
    event.key.repeat = 1;
    auto input = sdl_input::translate(event, 1);
    ASSERT_TRUE(input.has_value());
    // get_if gives null when the input is of another kind, so the assertion must come before the
    // pointer is used.
    const auto* down = std::get_if<KeyDownEvent>(&*input);
    ASSERT_NE(down, nullptr);
    EXPECT_EQ(down->keystroke.to_string(), "ctrl-shift-c");
    EXPECT_TRUE(down->is_held);
    EXPECT_FALSE(down->keystroke.key_char.has_value());  // a chord with Control types nothing

    // The same event is used again, so the repeat flag must be cleared too. Right Shift now stands
    // where left Shift did, and the key keeps its unshifted name "=" while the text becomes "+".
    event.key.keysym.mod = KMOD_RSHIFT;
    event.key.keysym.sym = SDLK_EQUALS;
    event.key.repeat = 0;
    input = sdl_input::translate(event, 1);
    ASSERT_TRUE(input.has_value());
    down = std::get_if<KeyDownEvent>(&*input);
    ASSERT_NE(down, nullptr);
    EXPECT_EQ(down->keystroke.key, "=");
    EXPECT_EQ(down->keystroke.key_char, "+");
    EXPECT_FALSE(down->is_held);
}

// Positions are divided by the scale: 300 / 1.5 = 200 and 150 / 1.5 = 100. The click count is
// SDL's own, passed through unscaled.
TEST(SdlInput, MousePositionsAreLogical) {
    SDL_Event event{};
    event.type = SDL_MOUSEBUTTONDOWN;
    event.button.button = SDL_BUTTON_LEFT;
    event.button.x = 300;
    event.button.y = 150;
    event.button.clicks = 2;
    auto input = sdl_input::translate(event, 1.5f);
    ASSERT_TRUE(input.has_value());
    const auto* down = std::get_if<MouseDownEvent>(&*input);
    ASSERT_NE(down, nullptr);
    EXPECT_EQ(down->position, (Point{200, 100}));
    EXPECT_EQ(down->click_count, 2);
}

}  // namespace
}  // namespace ui
