#pragma once

#include "ui/runtime/app.hpp"

namespace vemo_ui::init {

// Prepares an application for the component library, on the UI thread, once, before its first
// window: the built-in typeface, the icon registry, the library's and the router's default key
// bindings, the first theme, and the two hooks (hooks.hpp). Nothing guards a second call: it
// repeats every step (the bindings are then added twice).
void init_component_library(ui::App& app);

}  // namespace vemo_ui::init
