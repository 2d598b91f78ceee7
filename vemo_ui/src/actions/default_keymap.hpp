#pragma once

// The library's built-in keymap: nine constant lists of default bindings (under
// default_keymap_data/), each handed to the framework's keymap in one call by one of seven
// registration steps. The order of the lists is part of the keymap: at equal context depth a binding
// added later ranks first.

#include "vemo_ui/src/actions/default_binding.hpp"

#include <span>
#include <string_view>

namespace vemo_ui::actions {

// One list as it reaches the keymap, with the registration step that hands it over.
struct DefaultBindingList {
    std::string_view step;  // "register_text_input_bindings", ...
    std::span<const DefaultBinding> bindings;
};

// The nine lists, in the order library initialisation adds them.
std::span<const DefaultBindingList> default_binding_lists();

}  // namespace vemo_ui::actions
