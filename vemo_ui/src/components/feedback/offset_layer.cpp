/*
 * Turns a repeating clock phase into a layer offset along one axis. offset_layer installs a motion
 * record on the layer's channel, which then gets its offset from the record for a given time and
 * layer size. The phase places the time in the cycle, a curve shapes it, and the result is scaled
 * to the layer and rounded.
 */
#include "vemo_ui/src/components/feedback/offset_layer.hpp"

#include <chrono>
#include <cmath>
#include <utility>

namespace vemo_ui::components::feedback {
namespace {

// What the offset channel holds: copying it never happens per frame (see offset_layer).
struct FollowMotion {
    std::shared_ptr<const OffsetMotion> motion;
    ui::Point operator()(ui::Instant now, ui::Size size) const { return motion->offset(now, size); }
};

// At scale 2, 10.3 logical px become 20.6, then 21 device px, so 10.5 logical px.
float round_to_device(float logical, float scale) {
    return std::round(logical * scale) / scale;
}

}  // namespace

float OffsetMotion::phase(ui::Instant now) const {
    if (period <= ui::Duration::zero() || now <= start) {
        return 0;
    }
    // Whole periods first in integers, so a huge period or a late instant loses no precision.
    const ui::Duration elapsed = now - start;
    // With a 2 s period, 5 s elapsed leave 1 s, so the phase is 0.5.
    const ui::Duration into = elapsed % period;
    const double fraction = std::chrono::duration<double>(into).count() / std::chrono::duration<double>(period).count();
    return fraction >= 1.0 ? 0.0f : static_cast<float>(fraction);
}

ui::Point OffsetMotion::offset(ui::Instant now, ui::Size layer_size) const {
    const float p = phase(now);
    float progress = p;
    if (curve != PhaseCurve::Linear) {
        const Segment segment = indeterminate_segment(animation, p, mirrored);
        progress = curve == PhaseCurve::SegmentStart ? segment.start : segment.length;
    }
    const float scale = std::isfinite(scale_factor) && scale_factor > 0 ? scale_factor : 1.0f;
    // With delta −1.2, linear progress 0.25 and a layer 200 px wide this gives −60 px.
    const float along = progress * delta * (vertical ? layer_size.height : layer_size.width);
    const float rounded = round_to_device(along, scale);
    return vertical ? ui::Point{0, rounded} : ui::Point{rounded, 0};
}

ui::AnyElement offset_layer(ui::ElementId id, ui::AnyElement child, std::shared_ptr<const OffsetMotion> motion) {
    return ui::compositor_layer(
        std::move(id), std::move(child),
        [motion = std::move(motion)](ui::CompositorLayer& layer, ui::Bounds, ui::Window&, ui::App&) {
            ui::LayerChannel& offset = layer.channels[ui::CompositorLayer::Offset];
            const FollowMotion* following = offset.animation.target<FollowMotion>();
            // Compared by pointer, so a new record is installed even if its fields are equal. That
            // causes no jump when the start time is the same, since the offset depends on the
            // clock and not on earlier frames.
            if (following != nullptr && following->motion == motion) {
                return;
            }
            offset.value = {0, 0};
            offset.end.reset();
            offset.animation = FollowMotion{motion};
        });
}

}  // namespace vemo_ui::components::feedback
