#pragma once

// The animated element: wraps one child and moves five channels of it toward the targets given on
// every render: 0 offset (x, y pixels), 1 scale, 2 rotation (radians), 3 opacity, 4 a fifth scalar
// handed to the compositor layer unchanged. A changed target restarts its channel from the value
// shown, with the velocity shown, so interrupted motion never jumps. On top of that: start values
// for a new element, hover and press variants, a custom curve on one channel, layout animation,
// a reduced-motion policy and dragging (gesture.hpp).
//
// The element prepares the channels in every prepaint and hands them to the framework's compositor
// layer kept under its id, which samples them every frame without rendering the view again; the
// window asks for frames while a channel with an end has not reached it (a channel that repeats for
// ever keeps asking), and moves the layer without running any phase while nothing else changes.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "ui/animation/compositor_layer.hpp"
#include "ui/elements/element.hpp"
#include "ui/input/hitbox.hpp"
#include "vemo_ui/src/components/motion/animation.hpp"
#include "vemo_ui/src/components/motion/gesture.hpp"
#include "vemo_ui/src/components/motion/transition.hpp"

namespace vemo_ui::components::motion::animated {

// A value for each channel; scalar channels are single floats.
struct ChannelValues {
    ui::Point offset{0, 0};  // pixels
    float scale = 1;
    float rotation = 0;  // radians
    float opacity = 1;   // 0..1
    float fifth = 0;
    bool operator==(const ChannelValues&) const = default;
};

// A curve whose output is added to one channel's target: a looping one (infinite repeat) starts on
// the element's first frame, a finite one whenever its token changes (a trigger).
struct CustomCurve {
    enum class Drives : std::uint8_t { X = 0, Y = 1, Scale = 2, Rotation = 3, Opacity = 4 };
    ProgressFunction function = ease_linear;
    float duration = 0;                 // seconds
    std::shared_ptr<const void> token;  // a new token restarts the curve
    Drives channel = Drives::X;
};

// What reduced motion (or a theme without transitions) does to the element's changes.
enum class ReducedMotion : std::uint8_t {
    Jump = 0,         // every change jumps
    KeepOpacity = 1,  // opacity fades linearly over 150 ms, the rest jumps
    Animate = 2,      // animates as usual
};

// Adjusts the targets while the pointer is over the element, or while it is pressed.
using Variant = std::function<void(ChannelValues& targets)>;

// Per channel, an animation used as it is instead of a built one. Kept out of line: nearly every
// element gives none, and the options of hundreds of elements are made and dropped every render.
class ChannelAnimations {
  public:
    // The channel's entry, made with the list on first use.
    std::optional<MotionAnimation>& operator[](std::size_t channel);
    // None when the options give the channel none.
    const std::optional<MotionAnimation>& operator[](std::size_t channel) const;
    bool has(std::size_t channel) const { return list_ && (*list_)[channel].has_value(); }

  private:
    std::unique_ptr<std::array<std::optional<MotionAnimation>, 5>> list_;
};

// The fields every prepaint reads come first, the large ones that a resting element only tests
// last: a frame reads the records of hundreds of elements, and fewer cache lines each count.
struct AnimatedOptions {
    ChannelValues targets;
    ui::Point transform_origin{0.5f, 0.5f};  // fractions of the element's size
    float repeat = 1;                        // cycles, copied into every animation built; NaN reads as 1
    // Seconds, copied into every animation built; negative, NaN, infinite or beyond a century reads as 0.
    float delay = 0;
    float hover_delay = 0;  // seconds: the delay is at least this while hovered; read as the delay is
    float layer_value = 1;  // handed to the compositor layer unchanged
    bool auto_reverse = false;
    ReducedMotion reduced_motion = ReducedMotion::Jump;
    bool layout = false;        // animate the element's own moves between frames
    bool synchronised = false;  // the custom curve starts at the motion epoch rather than now
    // On a render that sets it, the start values apply again to an existing state (an opening).
    bool restart = false;
    // The values a new state starts from (its enter animation); none: it starts on the targets.
    std::optional<ChannelValues> start;
    Variant hover;
    Variant press;  // applied after the hover variant
    std::optional<CustomCurve> custom_curve;
    // None: the current transaction's, else the theme's ease-out over transition_ms.
    std::optional<Transition> transition;
    std::optional<ui::ElementId> id;  // required
    // The element's bounds are remembered under it for a later element with the same layout id.
    std::optional<ui::ElementId> layout_id;
    std::optional<gesture::DragOptions> drag;
    ChannelAnimations animations;
    ui::AnyElement child;
};

// Whether the pointer is over the element and whether it is pressed; shared with its listeners.
struct PointerCell {
    bool hovered = false;
    bool pressed = false;
};

// Kept by the framework under the element's id (shared with the element while it lives). The channels'
// running animations live in the compositor layer record kept under the same id, where the drag writes too.
struct AnimatedState {
    std::array<ui::Point, 5> applied{};        // the target last applied per channel
    std::optional<ui::Point> previous_origin;  // for layout animation
    std::shared_ptr<PointerCell> pointer;      // with a hover or press variant
    std::shared_ptr<gesture::DragState> drag;  // with drag options
    std::shared_ptr<const void> curve_token;
    std::uint8_t supplied_channels = 0;  // bit c: supplied[c] is engaged (none: it is not read)
    std::array<std::optional<MotionAnimation>, 5> supplied;  // the caller's animations last written
};

class AnimatedElement final : public ui::Element {
  public:
    explicit AnimatedElement(AnimatedOptions&& options);

    const ui::ElementId* id() const override { return &*options_.id; }
    ui::LayoutId request_layout(ui::Window& window, ui::App& app) override;
    void prepaint(ui::Bounds bounds, ui::Window& window, ui::App& app) override;
    void paint(ui::Bounds bounds, ui::Window& window, ui::App& app) override;

  private:
    void prepare(AnimatedState& state, bool fresh, ui::Bounds bounds, ui::Instant now, ui::Window& window,
                 ui::App& app);
    template <class F>
    void with_own_layer(ui::Window& window, F&& f);
    // Whether the options give channel c an animation (read from the bits: the array is large).
    bool given(std::size_t c) const { return ((animated_channels_ >> c) & 1u) != 0; }

    AnimatedOptions options_;
    ui::ElementIdKey id_key_;  // taken with the layer: the element keeps its place in the tree
    std::shared_ptr<const ui::GlobalElementId> hitbox_id_;  // made once, for an element with listeners
    ui::CompositorLayerHandle layer_;
    std::shared_ptr<AnimatedState> state_;
    std::shared_ptr<PointerCell> pointer_;
    std::shared_ptr<gesture::DragState> drag_;
    ui::Transform2D transform_;
    float opacity_ = 1;
    bool layered_ = false;                // this frame draws the child in a scene layer of its own
    std::optional<ui::HitboxId> hitbox_;  // all that paint needs of the hitbox
    bool restart_pending_ = false;        // a restart applies in the first prepaint after the render
    std::uint8_t animated_channels_ = 0;  // a bit for each channel the options give an animation
};

// Stops the program when the options have no id ("animated elements have an id").
// The element is made where it stays, the options moved once: a record that large is dear to move.
inline ui::AnyElement animated(AnimatedOptions&& options) {
    return ui::AnyElement(std::make_unique<AnimatedElement>(std::move(options)));
}

// The targets of a frame: the options' targets with the hover and press variants applied.
ChannelValues frame_targets(const AnimatedOptions& options, const PointerCell& pointer);

}  // namespace vemo_ui::components::motion::animated
