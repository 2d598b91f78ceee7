#pragma once

// SDL events to the framework's plain input events.

#include <optional>
#include <string_view>

#include "ui/input/input_event.hpp"

union SDL_Event;

namespace ui::sdl_input {

// The framework's key name for an SDL keycode (unshifted, lower case); none for keys it has no
// name for.
std::optional<std::string_view> key_name(int keycode);
// The text a US layout gives for a key name with and without shift ("=" → "+"), for key_char.
std::optional<std::string> key_text(std::string_view key, bool shift);
Modifiers modifiers(unsigned sdl_mod);
// The other way, for input made up by the test seam: an SDL keycode for a key name, SDL's
// modifier bits.
std::optional<int> keycode(std::string_view key);
unsigned sdl_modifiers(const Modifiers& modifiers);

// Mouse, wheel, key and text events; positions divided by the scale factor. None for other events.
std::optional<PlatformInput> translate(const SDL_Event& event, float scale_factor);

}  // namespace ui::sdl_input
