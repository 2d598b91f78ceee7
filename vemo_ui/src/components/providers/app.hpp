#pragma once

// App: the root provider around a window's content. It gives the subtree its locale and text
// direction (through its provider context), the theme's font family and a line height of 1.5, the
// window's safe-area padding, the overlay layer, the application's toast region and, in the
// outermost App only, the screen-reader live regions. While it is drawn it keeps the theme in step
// with the system's light or dark appearance and has registered the window with the query layer's
// window-focus tracking.
//
// A render-once record. What it remembers lives in element state beside it, under its id followed
// by "-system-appearance" (the appearance subscription) and "-query-focus" (a marker of the
// registration); both end with a frame that leaves the App out, and start again when it returns.

#include <optional>
#include <string>
#include <vector>

#include "ui/elements/element.hpp"
#include "ui/elements/element_id.hpp"
#include "ui/style/style.hpp"
#include "vemo_ui/src/components/providers/providers.hpp"
#include "vemo_ui/src/components/toasts/toaster.hpp"

namespace vemo_ui::components::providers {

// The tag with the direction its script is written in.
ProviderLocale locale_of(std::string tag);

// The toast region of an App that names none: the application's toast list, under "app-toaster".
feedback::Toaster default_app_toaster();

struct App {
    explicit App(ui::ElementId id_) : id(std::move(id_)) {}

    ui::ElementId id;                              // of the root element; prefix of the derived ids
    ProviderLocale locale = locale_of("en");       // what the subtree reads through current_locale
    std::optional<TextDirection> dir;              // overrides the locale's own direction
    std::vector<ui::AnyElement> children;          // the content
    std::vector<ui::AnyElement> overlay_children;  // in the overlay layer, below the store's overlays
    // The toast region; an application-wide one is dropped by an App inside another.
    std::optional<feedback::Toaster> toaster = default_app_toaster();
    DelaySettings delays;
    ui::StyleRefinement style;  // over the root's own style

    ui::AnyElement render(ui::Window& window, ui::App& app) &&;
};

}  // namespace vemo_ui::components::providers
