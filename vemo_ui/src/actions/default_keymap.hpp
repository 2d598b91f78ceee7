#pragma once

// The library's built-in keymap: nine constant lists of default bindings (under
// default_keymap_data/), each handed to the framework's keymap in one call by one of seven
// registration steps. The order of the lists is part of the keymap: at equal context depth a binding
// added later ranks first.
//
// Library initialisation calls the steps once, in the order declared below. Calling a step again
// appends its bindings again.

#include "vemo_ui/src/actions/default_binding.hpp"

#include "ui/actions/key_binding.hpp"

#include <span>
#include <string_view>
#include <vector>

namespace ui {
class App;
}

namespace vemo_ui::actions {

// The text input's bindings: two lists, 21 then 14, all in "VemoTextInput".
void register_text_input_bindings(ui::App& app);
// The Markdown view's 3, in "VemoMarkdown".
void register_markdown_bindings(ui::App& app);
// The code editor's: two lists, 82 then 17 (its own contexts and its state flags).
void register_code_editor_bindings(ui::App& app);
// "tab" and "shift-tab" to focus traversal, everywhere.
void register_focus_bindings(ui::App& app);
// The dock's 38, in "Dock".
void register_dock_bindings(ui::App& app);
// The file explorer's 16, in "FileExplorer".
void register_file_explorer_bindings(ui::App& app);
// The node-graph pane's 23, outside text inputs and code editors.
void register_flow_bindings(ui::App& app);

// The keymap bindings of one list, in its order. A keystroke or context text that does not parse
// stops the program, naming the text and the action.
std::vector<ui::KeyBinding> make_default_bindings(std::span<const DefaultBinding> list);

// One list as it reaches the keymap, with the registration step that hands it over.
struct DefaultBindingList {
    std::string_view step;  // "register_text_input_bindings", ...
    std::span<const DefaultBinding> bindings;
};

// The nine lists, in the order library initialisation adds them.
std::span<const DefaultBindingList> default_binding_lists();

}  // namespace vemo_ui::actions
