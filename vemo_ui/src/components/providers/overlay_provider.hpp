#pragma once

// OverlayProvider: a window's content with, above it, the caller's overlay elements and then the
// mounted entries of the App's overlay store (a later entry above an earlier one). The root
// provider places one in every window, so an overlay opened through the store is drawn in every
// window that has one. Reading the store while rendering makes each change of it draw the window
// again.

#include <functional>
#include <memory>
#include <vector>

#include "ui/elements/element.hpp"
#include "ui/elements/element_id.hpp"
#include "vemo_ui/src/components/providers/overlay_store.hpp"

namespace ui {
class App;
class Window;
}  // namespace ui

namespace vemo_ui::components::providers {

// What a filter is told of one mounted entry.
struct OverlayInfo {
    OverlayId id;
    bool open = false;
    bool mounted = true;  // always: unmounted entries are never offered
    bool remove_on_unmount = false;
};

using OverlayFilter = std::shared_ptr<const std::function<bool(const OverlayInfo&)>>;

struct OverlayProvider {
    explicit OverlayProvider(ui::ElementId id_) : id(std::move(id_)) {}

    std::vector<ui::AnyElement> children;  // the content
    std::vector<ui::AnyElement> overlays;  // drawn below the store's overlays
    ui::ElementId id;                      // of the root element
    OverlayFilter filter;                  // which store entries this provider draws; none: all

    ui::AnyElement render(ui::Window& window, ui::App& app) &&;
};

}  // namespace vemo_ui::components::providers
