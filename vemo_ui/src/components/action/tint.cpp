/*
 * Turns a button's rest and hover colours into start and end pairs and blends between them while
 * the button is painted. register_tint must run first: it fills the TintState and returns the
 * colour the button has to paint, because the remap recognises a start by its painted colour.
 * wrap_in_tint then copies the finished state into a TintPaint and puts that inside an animated
 * element whose fifth channel moves toward 0 or 1. TintPaint samples the channel at each paint, so
 * pairs registered after wrapping have no effect.
 */
#include "vemo_ui/src/components/action/tint.hpp"

#include <algorithm>
#include <cmath>
#include <span>

#include "ui/elements/id_scope.hpp"
#include "ui/window/window.hpp"
#include "vemo_ui/src/components/motion/animated.hpp"
#include "vemo_ui/src/theme/design/theme.hpp"

namespace vemo_ui::components::action {
namespace {

constexpr float kTransparentStartAlpha = 1.0f / 1024.0f;
// Twice kTolerance, so a colour painted without the nudge stays outside the match range of a
// nudged start.
constexpr float kNudge = 1.0f / 255.0f;
constexpr float kTolerance = 0.5f / 255.0f;

ui::Rgba clamped_rgba(ui::Hsla color) {
    const ui::Rgba c = ui::to_rgba(color);
    // NaN is handled first because std::clamp would pass it through unchanged.
    const auto clamp = [](float v) { return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f); };
    return {clamp(c.r), clamp(c.g), clamp(c.b), clamp(c.a)};
}

// One differing channel is enough; a difference of exactly kTolerance does not count.
bool apart(const ui::Rgba& a, const ui::Rgba& b) {
    return std::abs(a.r - b.r) > kTolerance || std::abs(a.g - b.g) > kTolerance ||
           std::abs(a.b - b.b) > kTolerance || std::abs(a.a - b.a) > kTolerance;
}

// Paints its child with the tint's remap at the fifth channel's value of the enclosing animated
// element's layer, sampled at paint.
class TintPaint final : public ui::Element {
  public:
    TintPaint(const TintState& state, ui::AnyElement child) : count_(state.count), child_(std::move(child)) {
        for (std::size_t i = 0; i < count_; ++i) {
            pairs_[i] = {ui::to_hsla(state.starts[i]), ui::to_hsla(state.ends[i])};
        }
    }

    ui::LayoutId request_layout(ui::Window& window, ui::App& app) override {
        // Looked up during layout, while the enclosing animated element's id is the current one.
        // With no pairs the handle stays empty and paint draws the child directly.
        if (!layer_ && count_ != 0) {
            layer_ = window.compositor_layer(window.current_global_id());
        }
        return child_.request_layout(window, app);
    }
    void prepaint(ui::Bounds, ui::Window& window, ui::App& app) override { child_.prepaint(window, app); }
    void paint(ui::Bounds bounds, ui::Window& window, ui::App& app) override {
        if (!layer_) {
            child_.paint(window, app);
            return;
        }
        const ui::Instant now = app.animation_clock().now();
        float t = layer_->channels[ui::CompositorLayer::Fifth].sample(now, bounds.size).x;
        t = std::isnan(t) ? 0.0f : std::clamp(t, 0.0f, 1.0f);
        window.with_color_remap(std::span<const ui::ColorRemap>(pairs_.data(), count_), t,
                                [&] { child_.paint(window, app); });
    }

  private:
    std::array<ui::ColorRemap, TintState::kMaxTransitions> pairs_{};
    std::size_t count_ = 0;
    ui::AnyElement child_;
    ui::CompositorLayerHandle layer_;
};

}  // namespace

ui::Hsla register_tint(TintState& state, ui::Hsla from, ui::Hsla to) {
    if (from == to) {
        return from;
    }
    ui::Hsla start = from;
    if (from.a <= 0 && to.a > 0) {
        // Taking hue, saturation and lightness from the end makes the fade change alpha alone,
        // with no drift through another colour.
        start = {to.h, to.s, to.l, kTransparentStartAlpha};
    } else {
        // Alpha normally goes down, 0.5 to about 0.496, but near zero it goes up, 1/255 to 2/255,
        // so that the start never becomes fully transparent.
        start.a = from.a > 2 * kNudge ? from.a - kNudge : from.a + kNudge;
    }
    const ui::Rgba a = clamped_rgba(start);
    const ui::Rgba b = clamped_rgba(to);
    // A pair that is not recorded still gets its start colour returned; that colour is painted
    // without fading.
    if (state.count < TintState::kMaxTransitions && apart(a, b)) {
        state.starts[state.count] = a;
        state.ends[state.count] = b;
        ++state.count;
    }
    return start;
}

ui::AnyElement wrap_in_tint(TintState state, ui::AnyElement element, ui::App& app) {
    const std::chrono::milliseconds duration = theme::transition_duration(app);
    motion::animated::AnimatedOptions options;
    options.id = ui::ElementId("tint");
    // Only the target is set here; the transition chosen below decides whether the channel travels
    // there or jumps.
    options.targets.fifth = state.hovered ? 1.0f : 0.0f;
    if (theme::motion_enabled(app) && duration.count() > 0) {
        options.transition = motion::Transition(motion::Transition::Tween{
            motion::Easing(motion::Easing::CubicBezier{0.0f, 0.0f, 0.2f, 1.0f}), duration});
    } else {
        options.transition = motion::Transition(motion::Transition::None{});
    }
    ui::ElementId id = state.id;
    options.child = TintPaint(state, std::move(element));
    // The button's id on the path, so that the tint element is `id`/"tint".
    return ui::id_scope(std::move(id), motion::animated::animated(std::move(options)));
}

}  // namespace vemo_ui::components::action
