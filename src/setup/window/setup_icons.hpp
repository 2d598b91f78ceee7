#pragma once

// The setup window's own icon set: 22 Lucide icons and the alias "trash-2", one IconifyJSON
// collection trimmed from the pinned Lucide package at build time (data/setup-icons.txt) and
// embedded. Registered over the component library's built-in Lucide names once the library is
// initialised, it replaces those it shares (such as "i-lucide-x") and adds the rest.

#include <string_view>

#include "ui/runtime/app.hpp"

namespace kavrel::setup {

// The embedded collection's text.
std::string_view setup_icon_collection();

// Registers the embedded set: every name under "i-lucide-…".
void register_setup_icons(ui::App& app);

// Registers a collection that is built into the program. A text that is not IconifyJSON is a build
// error, so it stops the program: "embedded icon collection is not IconifyJSON: " and the reader's
// error.
void register_embedded_icons(ui::App& app, std::string_view collection);

}  // namespace kavrel::setup
