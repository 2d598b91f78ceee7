#pragma once

#include "vemo_ui/src/actions/catalogue.hpp"

#include <optional>
#include <string_view>

namespace vemo_ui::actions {

// One row of the built-in keymap, all constants. The texts are in the framework's keystroke and
// key-context syntax and are parsed when the row is handed to the keymap.
struct DefaultBinding {
    std::string_view keystrokes;                // one or two chords, separated by one space
    ActionRef action;                           // resolved when the table is compiled
    std::optional<std::string_view> context{};  // key-context predicate; none binds everywhere
};

}  // namespace vemo_ui::actions
