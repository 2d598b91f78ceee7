#pragma once

// Compositor layers: an element whose child the framework moves on its own clock. Five channels,
// each a resting value or a time-driven animation: 0 offset (x, y pixels), 1 scale, 2 rotation
// (radians), 3 opacity, 4 a fifth scalar handed on unchanged (scalar channels use x). The layer
// composes them into its child's transform (translation, then scale and rotation about the
// transform origin) and opacity every frame, and asks for frames while a channel animates.
//
// The record is kept per element id across frames and may be written at any time, by a render or
// between renders (an event handler, a drag); a frame asked for with request_animation_frame then
// shows it without rendering the view.

#include <array>
#include <functional>
#include <memory>
#include <optional>

#include "ui/core/transform.hpp"
#include "ui/elements/element.hpp"
#include "ui/tasks/time.hpp"

namespace ui {

struct LayerChannel {
    Point value;  // the resting value
    // The value at an instant for an element of the given size; none: rests at `value`.
    std::function<Point(Instant now, Size element_size)> animation;
    // When the animation ends (it rests on its last value after); none: it runs on.
    std::optional<Instant> end;

    Point sample(Instant now, Size element_size) const;
    bool is_animating(Instant now) const { return animation && (!end || now < *end); }
};

struct CompositorLayer {
    enum Channel : std::size_t { Offset = 0, Scale = 1, Rotation = 2, Opacity = 3, Fifth = 4 };
    std::array<LayerChannel, 5> channels = resting({0, 0}, 1, 0, 1, 0);
    Point transform_origin;  // window coordinates; none set: the centre of the element
    bool origin_set = false;
    float bounding_radius = 0;  // how far the child may reach from the origin when rotated
    float layer_value = 1;      // handed on unchanged

    // Channels resting at the given values.
    static std::array<LayerChannel, 5> resting(Point offset, float scale, float rotation, float opacity,
                                               float fifth);
    bool is_animating(Instant now) const;
    Transform2D transform(Instant now, Bounds element) const;
    float opacity(Instant now, Bounds element) const;
};

using CompositorLayerHandle = std::shared_ptr<CompositorLayer>;

class LayerElement final : public Element {
  public:
    // `configure(CompositorLayer&, Bounds, Window&, App&)` runs in every prepaint before sampling.
    // A frame in which only layers move runs no prepaint: what changes with time belongs in a
    // channel's animation, not in configure.
    using Configure = std::function<void(CompositorLayer& layer, Bounds bounds, Window& window, App& app)>;
    LayerElement(ElementId id, AnyElement child, Configure configure = {});

    LayoutId request_layout(Window& window, App& app) override;
    void prepaint(Bounds bounds, Window& window, App& app) override;
    void paint(Bounds bounds, Window& window, App& app) override;

  private:
    ElementId id_;
    AnyElement child_;
    Configure configure_;
    CompositorLayerHandle layer_;
    Transform2D transform_;
    float opacity_ = 1;
};

inline LayerElement compositor_layer(ElementId id, AnyElement child, LayerElement::Configure configure = {}) {
    return LayerElement(std::move(id), std::move(child), std::move(configure));
}

}  // namespace ui
