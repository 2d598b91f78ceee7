#pragma once

// Private to the window: what one frame produced, kept until the next frame replaces it. Input is
// dispatched against the frame on screen (the last one drawn).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "ui/accessibility/accessibility.hpp"
#include "ui/core/transform.hpp"
#include "ui/elements/element.hpp"
#include "ui/input/dispatch_tree.hpp"
#include "ui/input/hitbox.hpp"
#include "ui/scene/scene.hpp"
#include "ui/style/cursor.hpp"
#include "ui/style/style.hpp"

namespace ui {
struct CompositorLayer;
}

namespace ui::detail {

struct MouseListenerEntry {
    std::size_t kind;  // the PlatformInput alternative it listens to
    std::function<void(const PlatformInput&, DispatchPhase, Window&, App&)> listener;
};

struct TabStop {
    WeakFocusHandle handle;
    FocusId id;
    int index = 0;
    std::size_t order = 0;
};

struct HitboxCursor {
    HitboxId hitbox;
    CursorStyle style;
};

struct HitboxControlArea {
    HitboxId hitbox;
    WindowControlArea area;
};

// Content drawn after everything else, in ascending priority, with the context it was declared in.
struct DeferredDraw {
    AnyElement* element = nullptr;  // owned by the tree
    unsigned priority = 0;
    std::size_t order = 0;
    Point offset;                     // the element offset at declaration
    std::vector<ElementId> id_stack;  // the global id at declaration
    TextStyle text_style;             // the inherited text style at declaration
    std::optional<std::size_t> accessibility_parent;
    std::vector<std::size_t> dispatch_stack;  // recorded when the declaring element paints
};

// A layer the frame drew (`Window::with_layer`), in the order prepaint opened them: what a later
// frame in which only compositor layers moved needs to move it in this frame's scene.
struct LayerSlot {
    // The record its transform and opacity are sampled from; none: fixed (a div's opacity).
    std::shared_ptr<const CompositorLayer> source;
    Bounds element;    // what the source is sampled against
    ContentMask clip;  // what enclosed the layer, in the parent's coordinates (hit-testing)
    bool animating = false;
    std::uint32_t parent = 0;  // the enclosing slot + 1; 0: the window
    LayerIndex scene_layer = 0;
    Transform2D transform;  // its own, into the parent's coordinates
    Transform2D world;      // into the window's
};

struct Frame {
    Scene scene;
    std::vector<Hitbox> hitboxes;
    std::vector<HitboxCursor> cursors;
    std::vector<HitboxControlArea> control_areas;
    // Hitboxes that take presses themselves (click or mouse listeners): a title bar's area under
    // them is not the platform's to answer.
    std::vector<HitboxId> pressable_hitboxes;
    std::vector<MouseListenerEntry> mouse_listeners;
    DispatchTree dispatch_tree;
    std::vector<TabStop> tab_stops;
    // The stops in tab order, and each focus id's first place in it (sorted by id): made when Tab
    // first needs them in a frame, so that a walk of many moves sorts once.
    std::vector<TabStop> tab_order;
    std::vector<std::pair<FocusId, std::size_t>> tab_places;
    bool tab_order_ready = false;
    AccessibilityTree accessibility;
    // The elements of keyed hitboxes (a press captures the pointer for them across frames).
    std::vector<std::pair<HitboxId, std::shared_ptr<const GlobalElementId>>> hitbox_elements;
    // Where each element with an id was drawn (window coordinates): input by element and queries.
    std::vector<std::pair<std::shared_ptr<const GlobalElementId>, Bounds>> element_bounds;
    std::unordered_map<FocusId, Bounds, FocusIdHash> focus_bounds;
    std::vector<DeferredDraw> deferred;
    std::vector<LayerSlot> layer_slots;
    // Hitboxes inside a layer: the hitbox's index and its innermost slot + 1.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> layered_hitboxes;
    std::uint32_t layers_painted = 0;
    bool layers_matched = true;  // paint opened the layers prepaint opened, in the same nesting

    void clear() {
        scene.clear();
        hitboxes.clear();
        cursors.clear();
        control_areas.clear();
        pressable_hitboxes.clear();
        mouse_listeners.clear();
        dispatch_tree.clear();
        tab_stops.clear();
        tab_order.clear();
        tab_places.clear();
        tab_order_ready = false;
        accessibility.clear();
        hitbox_elements.clear();
        element_bounds.clear();
        focus_bounds.clear();
        deferred.clear();
        layer_slots.clear();
        layered_hitboxes.clear();
        layers_painted = 0;
        layers_matched = true;
    }
};

}  // namespace ui::detail
