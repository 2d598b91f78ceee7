#include "ui/animation/compositor_layer.hpp"

#include <cmath>

#include "ui/runtime/app.hpp"

namespace ui {

Point LayerChannel::sample(Instant now, Size element_size) const {
    if (!animation) {
        return value;
    }
    return animation(end && now > *end ? *end : now, element_size);
}

std::array<LayerChannel, 5> CompositorLayer::resting(Point offset, float scale, float rotation, float opacity,
                                                     float fifth) {
    std::array<LayerChannel, 5> channels;
    channels[Offset].value = offset;
    channels[Scale].value = {scale, 0};
    channels[Rotation].value = {rotation, 0};
    channels[Opacity].value = {opacity, 0};
    channels[Fifth].value = {fifth, 0};
    return channels;
}

bool CompositorLayer::is_animating(Instant now) const {
    for (const LayerChannel& channel : channels) {
        if (channel.is_animating(now)) {
            return true;
        }
    }
    return false;
}

namespace {
// A value that is not a number draws as the channel's default.
float or_default(float value, float fallback) {
    return std::isnan(value) ? fallback : value;
}
}  // namespace

Transform2D CompositorLayer::transform(Instant now, Bounds element) const {
    const Point sampled = channels[Offset].sample(now, element.size);
    const Point offset{or_default(sampled.x, 0), or_default(sampled.y, 0)};
    const float scale = or_default(channels[Scale].sample(now, element.size).x, 1);
    const float rotation = or_default(channels[Rotation].sample(now, element.size).x, 0);
    const Point origin = origin_set ? transform_origin : element.center();
    return Transform2D::about(origin, offset, scale, rotation);
}

float CompositorLayer::opacity(Instant now, Bounds element) const {
    return std::clamp(or_default(channels[Opacity].sample(now, element.size).x, 1), 0.0f, 1.0f);
}

LayerElement::LayerElement(ElementId id, AnyElement child, Configure configure)
    : id_(std::move(id)), child_(std::move(child)), configure_(std::move(configure)) {}

LayoutId LayerElement::request_layout(Window& window, App& app) {
    // An element lives for one rendered tree; frames that render nothing lay that tree out again
    // and keep every state, so the record found the first time serves them without a lookup.
    if (!layer_) {
        layer_ = window.compositor_layer(window.global_id(id_));
    }
    return child_.request_layout(window, app);
}

void LayerElement::prepaint(Bounds bounds, Window& window, App& app) {
    if (configure_) {
        configure_(*layer_, bounds, window, app);
    }
    const Instant now = app.animation_clock().now();
    transform_ = layer_->transform(now, bounds);
    opacity_ = layer_->opacity(now, bounds);
    // The window asks for frames while it animates, and moves it without prepaint in frames where
    // only layers move: configure leaves time to the channels' animations.
    window.with_sampled_layer(layer_, bounds, transform_, opacity_, [&] { child_.prepaint(window, app); });
}

void LayerElement::paint(Bounds, Window& window, App& app) {
    window.with_layer(transform_, opacity_, [&] { child_.paint(window, app); });
}

}  // namespace ui
