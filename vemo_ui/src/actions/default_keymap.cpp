/*
 * Turns the constant binding tables into runtime key bindings and adds them to the app's keymap.
 * Each registration step passes its lists to bind, which has make_default_bindings build a vector
 * and hands that over whole. A separate table describes the same lists, so they can be read
 * without registering anything.
 */
#include "vemo_ui/src/actions/default_keymap.hpp"

#include "vemo_ui/src/actions/catalogue_registration.hpp"
#include "vemo_ui/src/actions/default_keymap_data/code_editor.hpp"
#include "vemo_ui/src/actions/default_keymap_data/focus_dock_file_explorer_flow.hpp"
#include "vemo_ui/src/actions/default_keymap_data/text_input_markdown.hpp"

#include "ui/runtime/app.hpp"

#include <array>

namespace vemo_ui::actions {
namespace {

// Nothing ties these entries to the calls in the steps below, so a change to either must be made
// in both. A step with two lists has two entries, in the order it binds them.
constexpr std::array<DefaultBindingList, 9> lists{{
    {"register_text_input_bindings", text_input_bindings},
    {"register_text_input_bindings", text_input_alternate_bindings},
    {"register_markdown_bindings", markdown_bindings},
    {"register_code_editor_bindings", code_editor_bindings},
    {"register_code_editor_bindings", code_editor_alternate_bindings},
    {"register_focus_bindings", focus_bindings},
    {"register_dock_bindings", dock_bindings},
    {"register_file_explorer_bindings", file_explorer_bindings},
    {"register_flow_bindings", flow_bindings},
}};

// One list, one call: the keymap appends it after everything added before.
void bind(ui::App& app, std::span<const DefaultBinding> list) {
    app.bind_keys(make_default_bindings(list));
}

}  // namespace

std::vector<ui::KeyBinding> make_default_bindings(std::span<const DefaultBinding> list) {
    std::vector<ui::KeyBinding> bindings;
    bindings.reserve(list.size());
    for (const DefaultBinding& row : list) {
        // The action's row picks the constructor fixed to its type, which lets one list mix
        // actions of different types.
        bindings.push_back(default_binding_constructor(row.action.row())(row.keystrokes, row.context));
    }
    return bindings;
}

void register_text_input_bindings(ui::App& app) {
    bind(app, text_input_bindings);
    bind(app, text_input_alternate_bindings);
}

void register_markdown_bindings(ui::App& app) {
    bind(app, markdown_bindings);
}

void register_code_editor_bindings(ui::App& app) {
    bind(app, code_editor_bindings);
    bind(app, code_editor_alternate_bindings);
}

void register_focus_bindings(ui::App& app) {
    bind(app, focus_bindings);
}

void register_dock_bindings(ui::App& app) {
    bind(app, dock_bindings);
}

void register_file_explorer_bindings(ui::App& app) {
    bind(app, file_explorer_bindings);
}

void register_flow_bindings(ui::App& app) {
    bind(app, flow_bindings);
}

std::span<const DefaultBindingList> default_binding_lists() {
    // The span views an array with static storage, so it stays valid after the return.
    return lists;
}

}  // namespace vemo_ui::actions
