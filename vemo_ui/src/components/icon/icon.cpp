/*
 * Turns one icon request into an element: a square box holding a colour image, a tinted drawing or
 * nothing. The source is the document handed in or, without one, what the registry holds under the
 * name the theme resolves to. After that the first matching case returns: colour image, no
 * document, animated turn, spin, fixed turn, plain drawing. This order decides which settings take
 * effect, so moving a case changes what an icon with several of them shows.
 */
#include "vemo_ui/src/components/icon/icon.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>
#include <vector>

#include "ui/animation/compositor_layer.hpp"
#include "ui/elements/elements.hpp"
#include "ui/runtime/app.hpp"
#include "vemo_ui/src/components/icon/icon_family.hpp"
#include "vemo_ui/src/components/icon/registry.hpp"
#include "vemo_ui/src/components/motion/animated.hpp"
#include "vemo_ui/src/components/motion/epoch.hpp"

namespace vemo_ui::components::icon {

namespace {

constexpr float kTurn = 2 * std::numbers::pi_v<float>;

// The layer that turns the drawing: resting at `base` radians, or spinning clockwise from there,
// one turn per `period`, measured from `epoch` so that icons of one period turn in step.
ui::LayerElement turning(ui::ElementId id, ui::AnyElement child, float base, float size,
                         std::optional<std::pair<ui::Instant, ui::Duration>> spin) {
    return ui::compositor_layer(
        std::move(id), std::move(child),
        [base, size, spin](ui::CompositorLayer& layer, ui::Bounds, ui::Window&, ui::App&) {
            // The box's corners stay within half its diagonal of the centre, whatever the angle.
            layer.bounding_radius = size * std::numbers::sqrt2_v<float> / 2;
            ui::LayerChannel& rotation = layer.channels[ui::CompositorLayer::Rotation];
            rotation.value = {base, 0};
            rotation.end.reset();
            // Both cases assign `animation`, so a layer that arrives still carrying a spin is
            // stopped when none is wanted.
            if (!spin) {
                rotation.animation = nullptr;
                return;
            }
            const auto [epoch, period] = *spin;
            rotation.animation = [base, epoch, period](ui::Instant now, ui::Size) {
                // fmod keeps the sign of its first argument, so an instant before the epoch needs
                // one period added. With a period of 0.9 s, 2.25 s after the epoch leaves 0.45 s,
                // half a turn; -0.225 s becomes 0.675 s, three quarters. A zero period would give
                // NaN; `render` rules it out before it asks for a spin.
                const double into = std::fmod(std::chrono::duration<double>(now - epoch).count(),
                                              std::chrono::duration<double>(period).count());
                const double fraction =
                    (into < 0 ? into + std::chrono::duration<double>(period).count() : into) /
                    std::chrono::duration<double>(period).count();
                return ui::Point{base + kTurn * static_cast<float>(fraction), 0};
            };
        });
}

}  // namespace

ui::AnyElement Icon::render(ui::Window&, ui::App& app) && {
    const std::shared_ptr<const theme::Theme> current = theme::theme(app);
    const ui::Hsla tint = color_.value_or(current->text());

    std::shared_ptr<const ui::SvgSource> document = std::move(svg_);
    std::shared_ptr<const ui::SvgSource> colour;
    if (!document) {
        const IconifyRegistry& registry = icon_registry(app);
        // The view may point into `name_` or into the theme's overrides, so neither may be moved
        // or released before the lookups below.
        std::string_view drawn = resolve_icon_name(*current, name_);
        if (drawn != name_ && !registry.documents.contains(drawn)) {
            drawn = name_;
        }
        // Colour images are looked up first, so a name in both tables is drawn in its own colours.
        if (const auto image = registry.color_images.find(drawn); image != registry.color_images.end()) {
            colour = image->second.source;
        } else {
            document = icon_svg(registry, drawn);
        }
    }

    ui::Div box = ui::div()
                      .id(ui::ElementId(name_))
                      .flex()
                      .items_center()
                      .justify_center()
                      .w(ui::px(size_))
                      .h(ui::px(size_));
    if (label_) {
        ui::AccessibilityProperties properties;
        properties.role = ui::AccessibilityRole::Image;
        properties.name = std::move(*label_);
        box.accessibility(std::move(properties));
    }
    // A colour image returns before the tint, the rotation and the spin are looked at, so none of
    // them touches it.
    if (colour) {
        return std::move(box).child(ui::svg(std::move(colour)).colored().w(ui::px(size_)).h(ui::px(size_)));
    }
    // Without a document the box still takes its full size, and a label set above stays with it.
    if (!document) {
        return box;
    }
    ui::AnyElement drawing = ui::svg(std::move(document)).w(ui::px(size_)).h(ui::px(size_)).text_color(tint);
    const float base = rotate_ * kTurn;
    // A change of the rotation turns over the theme's transition (a spin takes precedence).
    if (transition_id_ && !spin_) {
        motion::animated::AnimatedOptions turn;
        turn.id = std::move(*transition_id_);
        turn.targets.rotation = base;
        // A transition time of 0 becomes 1 ms, so the tween has a length above zero.
        turn.transition = motion::Transition::Tween{
            motion::Easing::Function{motion::ease_out_default},
            std::chrono::milliseconds(std::max<std::uint64_t>(current->transition_ms, 1))};
        turn.child = std::move(drawing);
        return std::move(box).child(motion::animated::animated(std::move(turn)));
    }
    // When the spin is held back, control falls through to the fixed turn below, and the icon
    // rests at `rotate`.
    const bool spins =
        spin_ && current->spin_period_ms != 0 && !current->reduce_motion && !app.reduced_motion();
    if (spins) {
        const std::pair spin{motion::motion_epoch(app),
                             ui::Duration(std::chrono::milliseconds(current->spin_period_ms))};
        return std::move(box).child(turning(std::move(*spin_), std::move(drawing), base, size_, spin));
    }
    if (rotate_ != 0) {
        return std::move(box).child(
            turning(ui::ElementId("rotate"), std::move(drawing), base, size_, std::nullopt));
    }
    return std::move(box).child(std::move(drawing));
}

}  // namespace vemo_ui::components::icon
