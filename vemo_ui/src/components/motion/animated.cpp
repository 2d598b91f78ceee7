#include "vemo_ui/src/components/motion/animated.hpp"

// Sections: layout positions · transitions and targets · the prepare step · the element

#include <bit>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <random>
#include <unordered_map>

#include "ui/core/contract.hpp"
#include "ui/runtime/app.hpp"
#include "vemo_ui/src/components/motion/epoch.hpp"
#include "vemo_ui/src/components/motion/layer_channel.hpp"
#include "vemo_ui/src/components/motion/transaction.hpp"
#include "vemo_ui/src/theme/design/theme.hpp"

namespace vemo_ui::components::motion::animated {

namespace {

using namespace std::chrono_literals;
using Layer = ui::CompositorLayer;

// --- Layout positions --------------------------------------------------------------------------------

// Layout ids come from callers; a hasher keyed once per process keeps crafted ids from piling up.
struct LayoutIdHash {
    std::size_t operator()(const ui::ElementId& id) const {
        static const std::uint64_t key = [] {
            std::random_device device;
            return (static_cast<std::uint64_t>(device()) << 32) ^ device();
        }();
        std::uint64_t h = static_cast<std::uint64_t>(id.hash()) ^ key;  // splitmix64's finaliser
        h = (h ^ (h >> 30)) * 0xbf58476d1ce4e5b9ULL;
        h = (h ^ (h >> 27)) * 0x94d049bb133111ebULL;
        return static_cast<std::size_t>(h ^ (h >> 31));
    }
};

// Where each element with a layout id was in its latest frame (window coordinates), per App.
struct LayoutPositions {
    std::unordered_map<ui::ElementId, ui::Bounds, LayoutIdHash> bounds;
};

// Stores `bounds` under `id` and answers what was stored before.
std::optional<ui::Bounds> exchange_layout_position(ui::App& app, const ui::ElementId& id, ui::Bounds bounds) {
    app.ensure_global<LayoutPositions>();
    return app.update_global<LayoutPositions>([&](LayoutPositions& positions, ui::App&) {
        std::optional<ui::Bounds> previous;
        auto [entry, inserted] = positions.bounds.try_emplace(id, bounds);
        if (!inserted) {
            previous = entry->second;
            entry->second = bounds;
        }
        return previous;
    });
}

// --- Transitions and targets -----------------------------------------------------------------------

constexpr std::size_t kChannels = 5;
constexpr float kKeptOpacitySeconds = 0.150f;  // the opacity fade kept under reduced motion

// A NaN equals itself here: a target that is not a number must not restart its channel every frame.
bool same_bits(ui::Point a, ui::Point b) {
    return std::bit_cast<std::uint32_t>(a.x) == std::bit_cast<std::uint32_t>(b.x) &&
           std::bit_cast<std::uint32_t>(a.y) == std::bit_cast<std::uint32_t>(b.y);
}

bool same_animation(const MotionAnimation& a, const MotionAnimation& b) {
    const bool same_block =
        a.curve_kind == CurveKind::Progress
            ? a.block.function == b.block.function
            : std::equal(std::begin(a.block.params.values), std::end(a.block.params.values),
                         std::begin(b.block.params.values));
    return a.curve_kind == b.curve_kind && same_block && a.curve == b.curve &&
           same_bits({a.duration, a.repeat}, {b.duration, b.repeat}) && a.auto_reverse == b.auto_reverse &&
           a.start == b.start && same_bits(a.from, b.from) && same_bits(a.to, b.to) &&
           same_bits({a.delay, 0}, {b.delay, 0});
}

std::array<ui::Point, kChannels> as_points(const ChannelValues& v) {
    return {v.offset, ui::Point{v.scale, 0}, ui::Point{v.rotation, 0}, ui::Point{v.opacity, 0},
            ui::Point{v.fifth, 0}};
}

// What a channel shows when its value is not a number (the layer draws it so).
ui::Point channel_default(std::size_t channel) {
    return channel == Layer::Scale || channel == Layer::Opacity ? ui::Point{1, 0} : ui::Point{0, 0};
}

ui::Point or_default(ui::Point value, std::size_t channel) {
    const ui::Point fallback = channel_default(channel);
    return {std::isnan(value.x) ? fallback.x : value.x, std::isnan(value.y) ? fallback.y : value.y};
}

// A delay below zero would give no end instant; one that is not a number, infinite or too long
// to ever end would keep the window drawing frames in which nothing moves: each counts as none.
float usable_delay(float delay) {
    return std::isfinite(delay) && delay <= kLongestAnimationSeconds ? std::fmax(delay, 0.0f) : 0.0f;
}

// A repeat count that is not a number would never end either: it counts as one cycle.
float usable_repeat(float repeat) {
    return std::isnan(repeat) ? 1.0f : repeat;
}

Transition default_transition(ui::App& app) {
    const auto ms = std::max<std::uint64_t>(theme::theme(app)->transition_ms, 1);
    return Transition::Tween{Easing::Function{ease_out_default}, std::chrono::milliseconds(ms)};
}

// The transition each channel's changes use this frame.
struct ChannelTransitions {
    Transition resolved;
    bool moving = true;          // motion enabled, or animating anyway
    bool keeps_opacity = false;  // reduced motion keeps the opacity fade

    Transition for_channel(std::size_t channel) const {
        if (moving) {
            return resolved;
        }
        if (keeps_opacity && channel == Layer::Opacity) {
            return Transition::Tween{
                Easing::Function{ease_linear},
                std::chrono::duration_cast<ui::Duration>(std::chrono::duration<float>(kKeptOpacitySeconds))};
        }
        return Transition::None{};
    }
};

// An element without a transition of its own adopts the current transaction's; the first to
// adopt it defers its end to the end of this update cycle.
std::optional<Transaction> adopt_transaction(const AnimatedOptions& options,
                                             std::optional<Transaction>& current, ui::Window& window) {
    if (options.transition || !current) {
        return std::nullopt;
    }
    // Nothing adopted it in the frame after it opened: it is over, not this element's to take.
    if (!current->end_scheduled() && current->outlived_first_frame(window)) {
        end_transaction(*current, window);
        current.reset();
        return std::nullopt;
    }
    Transaction adopted = *current;
    if (adopted.schedule_end()) {
        window.defer([adopted](ui::Window& w, ui::App&) { end_transaction(adopted, w); });
    }
    return adopted;
}

// The element's own transition, else the adopted transaction's, else the theme's ease-out.
ChannelTransitions channel_transitions(const AnimatedOptions& options,
                                       const std::optional<Transaction>& adopted, ui::App& app) {
    ChannelTransitions t;
    if (options.transition) {
        t.resolved = *options.transition;
    } else if (adopted) {
        t.resolved = adopted->transition();
    } else {
        t.resolved = default_transition(app);
    }
    t.moving = theme::motion_enabled(app) || options.reduced_motion == ReducedMotion::Animate;
    t.keeps_opacity = options.reduced_motion == ReducedMotion::KeepOpacity;
    return t;
}

// The copies every animation the element builds takes from its options.
struct Timing {
    float repeat = 1;
    bool auto_reverse = false;
    float delay = 0;
    std::optional<Transaction> transaction;  // current while the animation starts: it ends no sooner
};

void start_channel(Layer& layer, std::size_t channel, const Transition& transition, ui::Point from,
                   ui::Point to, ui::Point velocity, Timing& timing, ui::Instant now) {
    MotionAnimation animation = build_animation(transition, from, to, velocity, now);
    animation.repeat = timing.repeat;
    animation.auto_reverse = timing.auto_reverse;
    animation.delay = timing.delay;
    if (timing.transaction) {
        if (const std::optional<ui::Instant> end = animation_end(animation)) {
            timing.transaction->extend_end(*end);
        }
    }
    if (animation_finished(animation, 0)) {  // a jump: nothing to run
        rest_channel(layer.channels[channel], sample_animation(animation, 0));
        return;
    }
    animate_channel(layer.channels[channel], animation);
}

// The layer channel and the unit axis a custom curve drives.
struct Driven {
    std::size_t channel;
    ui::Point unit;
};
Driven driven(CustomCurve::Drives drives) {
    switch (drives) {
        case CustomCurve::Drives::X:
            return {Layer::Offset, {1, 0}};
        case CustomCurve::Drives::Y:
            return {Layer::Offset, {0, 1}};
        case CustomCurve::Drives::Scale:
            return {Layer::Scale, {1, 0}};
        case CustomCurve::Drives::Rotation:
            return {Layer::Rotation, {1, 0}};
        case CustomCurve::Drives::Opacity:
            break;
    }
    return {Layer::Opacity, {1, 0}};
}

// The distance to the farthest corner: the farther side on each axis (fmax passes over a NaN, as
// the largest of the four corners' distances would).
float bounding_radius(ui::Point origin, ui::Bounds bounds) {
    const float dx = std::fmax(std::fabs(bounds.left() - origin.x), std::fabs(bounds.right() - origin.x));
    const float dy = std::fmax(std::fabs(bounds.top() - origin.y), std::fabs(bounds.bottom() - origin.y));
    return std::fmax(0.0f, std::hypot(dx, dy));
}

// Every channel at rest on its default: the layer is the identity (no transform to compute).
bool rests_on_defaults(const Layer& layer) {
    for (std::size_t c = 0; c < kChannels; ++c) {
        const ui::LayerChannel& channel = layer.channels[c];
        if (channel.animation || !same_bits(channel.value, channel_default(c))) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::optional<MotionAnimation>& ChannelAnimations::operator[](std::size_t channel) {
    if (!list_) {
        list_ = std::make_unique<std::array<std::optional<MotionAnimation>, 5>>();
    }
    return (*list_)[channel];
}

const std::optional<MotionAnimation>& ChannelAnimations::operator[](std::size_t channel) const {
    static const std::optional<MotionAnimation> kNone;
    return list_ ? (*list_)[channel] : kNone;
}

ChannelValues frame_targets(const AnimatedOptions& options, const PointerCell& pointer) {
    ChannelValues targets = options.targets;
    if (pointer.hovered && options.hover) {
        options.hover(targets);
    }
    if (pointer.pressed && options.press) {
        options.press(targets);
    }
    return targets;
}

// --- The prepare step ------------------------------------------------------------------------------

void AnimatedElement::prepare(AnimatedState& state, bool fresh, ui::Bounds bounds, ui::Instant now,
                              ui::Window& window, ui::App& app) {
    const AnimatedOptions& o = options_;
    if ((o.hover || o.press) && !state.pointer) {
        state.pointer = std::make_shared<PointerCell>();
    }
    if (o.drag && !state.drag) {
        state.drag = std::make_shared<gesture::DragState>();
    } else if (!o.drag && state.drag) {
        // Dropped between renders: a drag in progress ends where it is, and no listener is installed.
        state.drag->dragging = false;
        state.drag.reset();
    }
    pointer_ = state.pointer;
    drag_ = state.drag;

    Layer& layer = *layer_;
    std::optional<Transaction> current = current_transaction(app);
    const std::optional<Transaction> adopted = adopt_transaction(o, current, window);
    // Chosen on first use: most frames of a resting element change nothing and read no theme.
    std::optional<ChannelTransitions> chosen;
    const auto transitions = [&]() -> const ChannelTransitions& {
        if (!chosen) {
            chosen = channel_transitions(o, adopted, app);
        }
        return *chosen;
    };
    const PointerCell pointer = state.pointer ? *state.pointer : PointerCell{};
    const auto targets = frame_targets(o, pointer);
    const auto target_points = as_points(targets);
    Timing timing{usable_repeat(o.repeat), o.auto_reverse, usable_delay(o.delay), std::move(current)};
    if (pointer.hovered && o.hover) {
        timing.delay = std::fmax(timing.delay, usable_delay(o.hover_delay));
    }

    // A new state starts from the start values (or on the targets); a restart starts there again.
    const bool restart = restart_pending_ && o.start.has_value();
    restart_pending_ = false;
    const bool anew = fresh || restart;
    if (anew) {
        state.applied = as_points(o.start ? *o.start : targets);
        for (std::size_t c = 0; c < kChannels; ++c) {
            rest_channel(layer.channels[c], state.applied[c]);
        }
        // The channels were put back: the caller's animations are written again.
        state.supplied = {};
        state.supplied_channels = 0;
    }

    // Changed targets restart their channels from what is shown, with its velocity.
    for (std::size_t c = 0; c < kChannels; ++c) {
        if (given(c) || same_bits(target_points[c], state.applied[c])) {
            continue;
        }
        const ChannelMotion shown = channel_motion(layer.channels[c], now);
        start_channel(layer, c, transitions().for_channel(c), or_default(shown.value, c), target_points[c],
                      shown.velocity, timing, now);
        state.applied[c] = target_points[c];
    }

    // Caller-supplied animations are used as they are; rewritten only when they change. Without
    // any, given or kept, neither array is read.
    for (std::size_t c = 0; (animated_channels_ | state.supplied_channels) != 0 && c < kChannels; ++c) {
        const auto bit = static_cast<std::uint8_t>(1u << c);
        if (!given(c)) {
            state.supplied[c].reset();
            state.supplied_channels &= static_cast<std::uint8_t>(~bit);
            continue;
        }
        if (!state.supplied[c] || !same_animation(*state.supplied[c], *o.animations[c])) {
            animate_channel(layer.channels[c], *o.animations[c]);
            state.supplied[c] = o.animations[c];
            state.supplied_channels |= bit;
        }
    }

    // A custom curve: a looping one starts with the state (and again on a restart), a finite one
    // on a new token.
    if (o.custom_curve) {
        const CustomCurve& curve = *o.custom_curve;
        const bool starts = anew ? std::isinf(timing.repeat) : curve.token != state.curve_token;
        state.curve_token = curve.token;
        const Driven d = driven(curve.channel);
        if (starts && transitions().moving && !given(d.channel)) {
            // Built as an additive transition (which checks the function), on the driven axis only.
            MotionAnimation animation = build_animation(Transition::Additive{curve.function, curve.duration},
                                                        target_points[d.channel], target_points[d.channel],
                                                        {0, 0}, o.synchronised ? motion_epoch(app) : now);
            animation.repeat = timing.repeat;
            animation.auto_reverse = o.auto_reverse;
            animation.delay = timing.delay;
            animation.to = animation.from + d.unit;
            animate_channel(layer.channels[d.channel], animation);
        }
    }

    // Layout animation: the child stays where it was drawn and glides to its new place.
    if (o.layout && !given(Layer::Offset) && state.previous_origin &&
        *state.previous_origin != bounds.origin) {
        const ChannelMotion shown = channel_motion(layer.channels[Layer::Offset], now);
        const ui::Point from =
            *state.previous_origin - bounds.origin + or_default(shown.value, Layer::Offset);
        start_channel(layer, Layer::Offset, transitions().for_channel(Layer::Offset), from, targets.offset,
                      shown.velocity, timing, now);
    }
    state.previous_origin = bounds.origin;

    // Shared layout: a new element takes over from the last one drawn under its layout id.
    if (o.layout_id) {
        const std::optional<ui::Bounds> previous = exchange_layout_position(app, *o.layout_id, bounds);
        if (fresh && previous && *previous != bounds) {
            const ui::Point from = previous->center() - bounds.center() + targets.offset;
            start_channel(layer, Layer::Offset, transitions().for_channel(Layer::Offset), from,
                          targets.offset, {0, 0}, timing, now);
            if (bounds.size.width > 0) {
                const float scale = targets.scale * previous->size.width / bounds.size.width;
                start_channel(layer, Layer::Scale, transitions().for_channel(Layer::Scale), {scale, 0},
                              {targets.scale, 0}, {0, 0}, timing, now);
            }
        }
    }

    // Channels whose animation has ended rest on its last value.
    for (ui::LayerChannel& channel : layer.channels) {
        if (channel.animation && channel.end && now >= *channel.end) {
            rest_channel(channel, channel.value);
        }
    }

    layer.transform_origin = {bounds.origin.x + o.transform_origin.x * bounds.size.width,
                              bounds.origin.y + o.transform_origin.y * bounds.size.height};
    layer.origin_set = true;
    layer.bounding_radius = bounding_radius(layer.transform_origin, bounds);
    layer.layer_value = o.layer_value;
}

// --- The element -----------------------------------------------------------------------------------

AnimatedElement::AnimatedElement(AnimatedOptions&& options) : options_(std::move(options)) {
    ui::expect(options_.id.has_value(), "animated elements have an id");
    restart_pending_ = options_.restart;
    for (std::size_t c = 0; c < kChannels; ++c) {
        if (options_.animations.has(c)) {
            animated_channels_ |= static_cast<std::uint8_t>(1u << c);
        }
    }
}

template <class F>
void AnimatedElement::with_own_layer(ui::Window& window, F&& f) {
    if (layered_) {
        window.with_layer(transform_, opacity_, std::forward<F>(f));
    } else {
        std::forward<F>(f)();
    }
}

ui::LayoutId AnimatedElement::request_layout(ui::Window& window, ui::App& app) {
    // The element keeps its place in the tree for its life, and frames that render nothing lay
    // that tree out again keeping every state: the record found the first time serves them.
    if (!layer_) {
        id_key_ = window.current_id_key();
        layer_ = window.current_compositor_layer(id_key_);
    }
    return options_.child.request_layout(window, app);
}

void AnimatedElement::prepaint(ui::Bounds bounds, ui::Window& window, ui::App& app) {
    const ui::Instant now = app.animation_clock().now();
    // Found in the first prepaint; frames that render nothing keep every state, so later frames of
    // this tree use it without a lookup (as the layer).
    bool fresh = false;
    if (!state_) {
        state_ = window.with_current_element_state<std::shared_ptr<AnimatedState>>(
            id_key_,
            [&] {
                fresh = true;
                return std::make_shared<AnimatedState>();
            },
            [](const std::shared_ptr<AnimatedState>& state) { return state; });
    }
    prepare(*state_, fresh, bounds, now, window, app);

    if (rests_on_defaults(*layer_)) {
        transform_ = {};
        opacity_ = 1;
    } else {
        transform_ = layer_->transform(now, bounds);
        opacity_ = layer_->opacity(now, bounds);
    }
    // A layer at rest on the identity draws as its child alone: no scene layer for it. A sampled
    // layer asks for its own frames (and moves without prepaint while nothing else changes); one
    // still on the identity whose channels run (a delay, the fifth channel) asks for whole frames.
    layered_ = !transform_.is_identity() || opacity_ != 1;
    const auto prepaint_child = [&] {
        hitbox_.reset();
        if (pointer_ || drag_) {
            if (!hitbox_id_) {
                hitbox_id_ = std::make_shared<const ui::GlobalElementId>(window.current_global_id());
            }
            hitbox_ = window.insert_hitbox(bounds, ui::HitboxBehavior::Normal, hitbox_id_).id;
        }
        options_.child.prepaint(window, app);
    };
    if (layered_) {
        window.with_sampled_layer(layer_, bounds, transform_, opacity_, prepaint_child);
    } else {
        if (layer_->is_animating(now)) {
            window.request_animation_frame();
        }
        prepaint_child();
    }
}

void AnimatedElement::paint(ui::Bounds, ui::Window& window, ui::App& app) {
    with_own_layer(window, [&] {
        options_.child.paint(window, app);
        if (!hitbox_) {
            return;
        }
        const ui::HitboxId hitbox = *hitbox_;
        // Before the press listener: bubble listeners run last-registered first, and a drag's
        // press stops the event after the press variant has seen it.
        if (drag_) {
            gesture::install_drag_listeners(window, *options_.drag, drag_, layer_, hitbox);
        }
        if (pointer_) {
            const ui::EntityId view = window.current_view();
            window.on_mouse_event<ui::MouseMoveEvent>(
                [cell = pointer_, hitbox, view](const ui::MouseMoveEvent&, ui::DispatchPhase phase,
                                                ui::Window& w, ui::App& a) {
                    const bool hovered = w.is_hitbox_hovered(hitbox);
                    if (phase == ui::DispatchPhase::Bubble && hovered != cell->hovered) {
                        cell->hovered = hovered;
                        a.notify(view);
                    }
                });
            window.on_mouse_event<ui::MouseExitEvent>([cell = pointer_, view](const ui::MouseExitEvent&,
                                                                              ui::DispatchPhase phase,
                                                                              ui::Window&, ui::App& a) {
                if (phase == ui::DispatchPhase::Bubble && cell->hovered) {
                    cell->hovered = false;
                    a.notify(view);
                }
            });
            window.on_mouse_event<ui::MouseDownEvent>(
                [cell = pointer_, hitbox, view](const ui::MouseDownEvent& e, ui::DispatchPhase phase,
                                                ui::Window& w, ui::App& a) {
                    if (phase == ui::DispatchPhase::Bubble && e.button == ui::MouseButton::Left &&
                        w.is_hitbox_hovered(hitbox) && !cell->pressed) {
                        cell->pressed = true;
                        a.notify(view);
                    }
                });
            // A release anywhere ends the press, outside the element (or the window) too.
            window.on_mouse_event<ui::MouseUpEvent>([cell = pointer_, view](const ui::MouseUpEvent&,
                                                                            ui::DispatchPhase phase,
                                                                            ui::Window&, ui::App& a) {
                if (phase == ui::DispatchPhase::Capture && cell->pressed) {
                    cell->pressed = false;
                    a.notify(view);
                }
            });
        }
    });
}

}  // namespace vemo_ui::components::motion::animated
