#include "vemo_ui/src/actions/default_keymap.hpp"

#include "vemo_ui/src/actions/default_keymap_data/code_editor.hpp"
#include "vemo_ui/src/actions/default_keymap_data/focus_dock_file_explorer_flow.hpp"
#include "vemo_ui/src/actions/default_keymap_data/text_input_markdown.hpp"

#include <array>

namespace vemo_ui::actions {
namespace {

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

}  // namespace

std::span<const DefaultBindingList> default_binding_lists() {
    return lists;
}

}  // namespace vemo_ui::actions
