/*
 * Draws the overlay store in two passes. The first copies what each mounted entry needs out of the
 * store; the second calls the render callbacks, which get the App as mutable and so must not run
 * while the store is being read. Their elements follow the caller's own overlays in one absolute
 * layer that covers the root, added after the content so that it lies above it.
 */
#include "vemo_ui/src/components/providers/overlay_provider.hpp"

#include <utility>

#include "ui/elements/elements.hpp"
#include "ui/runtime/app.hpp"

namespace vemo_ui::components::providers {

namespace {

// One entry to draw, copied out of the store so that its render runs after the read.
struct Drawn {
    std::shared_ptr<const OverlayRender> render;
    OverlayValue props;
    OverlayId id;
    bool open = false;
};

std::vector<Drawn> entries_to_draw(const OverlayStore& store, const OverlayFilter& filter) {
    std::vector<Drawn> drawn;
    for (const OverlayEntry& entry : store.entries) {
        if (!entry.mounted) {
            continue;
        }
        // Neither a null filter nor an empty function hides anything.
        if (filter && *filter &&
            !(*filter)(OverlayInfo{entry.id, entry.open, true, entry.remove_on_unmount})) {
            continue;
        }
        drawn.push_back({entry.render, entry.props, entry.id, entry.open});
    }
    return drawn;
}

}  // namespace

ui::AnyElement OverlayProvider::render(ui::Window& window, ui::App& app) && {
    const std::vector<Drawn> drawn = entries_to_draw(overlay_store(app).read(app), filter);

    std::vector<ui::AnyElement> layer = std::move(overlays);
    for (const Drawn& entry : drawn) {
        if (entry.render && *entry.render) {
            layer.push_back((*entry.render)(entry.props, entry.id, entry.open, window, app));
        }
    }

    ui::Div root = ui::div().id(id).size_full().relative();
    root.children(std::move(children));
    // With nothing to show, the root gets no covering layer at all.
    if (!layer.empty()) {
        root.child(ui::div().absolute().inset(ui::px(0)).children(std::move(layer)));
    }
    return root;
}

}  // namespace vemo_ui::components::providers
