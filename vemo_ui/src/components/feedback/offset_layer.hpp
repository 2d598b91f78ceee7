#pragma once

// The feedback module's moving layers (private to it): a compositor layer whose offset channel
// follows a phase of a repeating cycle, eased by one of the progress bar's curves, along one axis,
// as a fraction of the layer's laid-out size, rounded to whole device pixels.
//
// The motion record is made once per render and shared by the channel's closure; a prepaint that
// finds the channel already following this record leaves it alone, so animation frames neither
// allocate nor copy anything.

#include <cstdint>
#include <memory>

#include "ui/animation/compositor_layer.hpp"
#include "ui/elements/element_id.hpp"
#include "ui/tasks/time.hpp"
#include "vemo_ui/src/components/feedback/progress.hpp"

namespace vemo_ui::components::feedback {

enum class PhaseCurve : std::uint8_t {
    Linear,         // the phase itself (the countdown)
    SegmentStart,   // the indeterminate segment's start
    SegmentLength,  // its length
};

struct OffsetMotion {
    ui::Instant start;
    ui::Duration period{};
    float delta = 0;  // fractions of the layer's size at progress 1
    bool vertical = false;
    float scale_factor = 1;  // of the window at render, for rounding to device pixels
    PhaseCurve curve = PhaseCurve::Linear;
    ProgressAnimation animation = ProgressAnimation::Slide;
    bool mirrored = false;

    // fract((now − start) / period), or 0 while now is not after start or the period is not positive.
    float phase(ui::Instant now) const;
    ui::Point offset(ui::Instant now, ui::Size layer_size) const;
};

// `child` moved by `motion` under the layer id `id` (of the current element).
ui::AnyElement offset_layer(ui::ElementId id, ui::AnyElement child, std::shared_ptr<const OffsetMotion> motion);

}  // namespace vemo_ui::components::feedback
