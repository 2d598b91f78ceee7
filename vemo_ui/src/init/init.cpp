#include "vemo_ui/src/init/init.hpp"

#include "vemo_ui/router/src/history.hpp"
#include "vemo_ui/src/actions/default_keymap.hpp"
#include "vemo_ui/src/components/icon/registry.hpp"
#include "vemo_ui/src/init/hooks.hpp"
#include "vemo_ui/src/theme/design/theme.hpp"
#include "vemo_ui/src/theme/fonts/fonts.hpp"

namespace vemo_ui::init {

void init_component_library(ui::App& app) {
    // The typeface first: a failure is written to standard error and the platform's fonts serve.
    theme::fonts::register_bundled_fonts(app);
    // Broken built-in icons or keystrokes stop the program in these steps: they are build errors.
    components::icon::init_icon_registry(app);
    actions::register_text_input_bindings(app);
    actions::register_markdown_bindings(app);
    actions::register_code_editor_bindings(app);
    actions::register_focus_bindings(app);
    actions::register_dock_bindings(app);
    actions::register_file_explorer_bindings(app);
    actions::register_flow_bindings(app);
    // The first Theme, from the stored settings (the defaults, at this point) and the platform.
    theme::apply_theme(app);
    // After the library's: the router's bindings come last in the keymap.
    vemo_router::register_router_bindings(app);
    install_hooks(app);
}

}  // namespace vemo_ui::init
