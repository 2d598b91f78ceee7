/*
 * Computes a progress bar's numbers and builds its track, fill, status text and step names. A
 * value becomes a whole percentage, then a fraction of the track that a tween eases towards; with
 * a duration and motion on, the fill instead slides out on a moving layer. Without a value, nested
 * layers show a segment whose place and length indeterminate_segment gives for each phase, timed
 * from one epoch that all such bars share. Provider defaults and the replacement of a value that
 * is not a number come first, because the later steps read the record.
 */
#include "vemo_ui/src/components/feedback/progress.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>

#include "ui/elements/elements.hpp"
#include "ui/runtime/app.hpp"
#include "vemo_ui/src/components/action/line_height.hpp"
#include "vemo_ui/src/components/feedback/offset_layer.hpp"
#include "vemo_ui/src/components/feedback/role_color.hpp"
#include "vemo_ui/src/components/motion/easing.hpp"
#include "vemo_ui/src/components/motion/tween.hpp"
#include "vemo_ui/src/components/providers/providers.hpp"
#include "vemo_ui/src/theme/design/theme.hpp"

namespace vemo_ui::components::feedback {
namespace {

using namespace std::chrono_literals;

constexpr float kFullyRounded = 9999;
constexpr ui::Duration kTweenDuration = 200ms;

constexpr std::array<ProgressSize, kProgressSizeCount> kSizes{{
    {1, 12},
    {2, 12},
    {4, 14},
    {8, 14},
    {12, 14},
    {16, 16},
    {20, 16},
}};

// Written once, behind call_once: two windows drawing their first bar at once agree on it.
std::once_flag epoch_once;
std::optional<ui::Instant> epoch_value;

// Only the first call's `now` is kept; later calls get the same instant back, so bars that appear
// at different times still move in step.
ui::Instant ensure_indeterminate_epoch(ui::Instant now) {
    std::call_once(epoch_once, [now] { epoch_value = now; });
    return *epoch_value;
}

// Wraps negative input too: −0.25 gives 0.75. A tiny negative x can round up to exactly 1, which
// counts as 0 so that the result stays below 1.
float fract(float x) {
    const float f = x - std::floor(x);
    return f >= 1.0f ? 0.0f : f;
}

float ease(float u) {
    return motion::cubic_bezier(0.4f, 0.0f, 0.2f, 1.0f, u);
}

void apply_defaults(Progress& record, const ui::App& app) {
    bool found = false;
    std::optional<ColorRole> color;
    std::optional<std::uint8_t> size;
    providers::for_each_component_defaults<Progress, ProgressDefaults>(app, [&](const ProgressDefaults& defaults) {
        found = true;
        providers::take_if_unset(color, defaults.color);
        providers::take_if_unset(size, defaults.size);
    });
    if (!found) {
        return;
    }
    if (color && !record.color_explicit) {
        record.color = *color;
    }
    if (size && !record.size_explicit) {
        record.size = *size;
    }
}

// A box covering [start, start + length] of the track along its axis, the full width across it.
ui::Div span_box(bool vertical, float start, float length) {
    ui::Div box = ui::div().absolute();
    if (vertical) {
        box.left(ui::px(0)).w(ui::full()).top(ui::percent(start * 100)).h(ui::percent(length * 100));
    } else {
        box.top(ui::px(0)).h(ui::full()).left(ui::percent(start * 100)).w(ui::percent(length * 100));
    }
    return box;
}

ui::Div full_box() {
    return ui::div().absolute().top(ui::px(0)).left(ui::px(0)).size_full();
}

struct BarLook {
    bool vertical = false;
    bool mirrored = false;  // horizontal in a right-to-left layout
    float thickness = 0;
    ui::Hsla color;
    float scale_factor = 1;
};

// The determinate fill: [0, f] of the track, [1 − f, 1] when inverted, mirrored right to left.
ui::Div determinate_bar(const BarLook& look, float fraction, bool inverted) {
    // x is the offset of a bar as long as the track, and the visible fill is what remains of it
    // inside the track. For fraction 0.3, x is −0.7 and the bar covers −0.7 to 0.3, so 0 to 0.3
    // shows; inverted, x is 0.7 and 0.7 to 1 shows. Mirroring flips the sign, which swaps these
    // two results.
    float x = inverted ? 1 - fraction : fraction - 1;
    if (look.mirrored) {
        x = -x;
    }
    const float start = std::clamp(x, 0.0f, 1.0f);
    const float end = std::clamp(x + 1, 0.0f, 1.0f);
    return span_box(look.vertical, start, std::max(end - start, 0.0f)).rounded(kFullyRounded).bg(look.color);
}

std::shared_ptr<OffsetMotion> motion_for(const BarLook& look, ui::Instant start, ui::Duration period,
                                         float delta) {
    auto motion = std::make_shared<OffsetMotion>();
    motion->start = start;
    motion->period = period;
    motion->delta = delta;
    motion->vertical = look.vertical;
    motion->scale_factor = look.scale_factor;
    return motion;
}

// The fill sliding out of the track over the countdown: after `duration` it has moved its own
// length, and only after twice that would the cycle begin again.
ui::AnyElement countdown_bar(const BarLook& look, float fraction, bool inverted, ui::Duration duration,
                             ui::Instant now) {
    // The period is twice the duration, so the phase reaches 0.5 when the time is up, and half of
    // delta must equal the fill's length. At 60 % delta is −1.2, which has moved the fill by −0.6
    // of the track at that moment, just out of view.
    float delta = 2 * fraction * (inverted ? 1.0f : -1.0f);
    if (look.mirrored) {
        delta = -delta;
    }
    // The start is this render's `now`, so another render begins again from the fraction it is
    // given.
    auto motion = motion_for(look, now, countdown_period(duration), delta);
    return offset_layer("countdown", full_box().child(determinate_bar(look, fraction, inverted)), std::move(motion));
}

// The indeterminate segment: layer A moves a clip to the segment's start; inside it layer B moves
// a box whose far-end cap ends the segment, and layer F moves the body back by the same length
// under an inner clip that stops half a thickness short of the end, so the segment changes its
// visible length while no element changes its size.
ui::AnyElement indeterminate_bar(const BarLook& look, ProgressAnimation animation, ui::Instant epoch) {
    const float h = look.thickness / 2;
    const bool v = look.vertical;
    // All three layers use the same epoch and period, so they sample the same phase in a frame;
    // were they to differ, the cap and the body would drift apart.
    const auto layer_motion = [&](PhaseCurve curve, float delta) {
        auto motion = motion_for(look, epoch, kIndeterminatePeriod, delta);
        motion->curve = curve;
        motion->animation = animation;
        motion->mirrored = look.mirrored;
        return motion;
    };
    ui::Div body = ui::div().absolute().size_full().rounded(kFullyRounded).bg(look.color);
    ui::Div cap = ui::div().absolute().rounded(kFullyRounded).bg(look.color);
    ui::Div inner_clip = ui::div().absolute().size_full().overflow_hidden();
    ui::Div box = ui::div().absolute().size_full();
    // On a 200 px track with thickness 8 and length 0.5, the box starts one track length before
    // the clip and moves 100 px, so its far end and the cap's are at 100. The inner clip, set back
    // by 4, ends at 96, the middle of the cap. The body starts at the far end of the box and moves
    // back 100 px to the clip's start, so it shows from 0 to 96 and the cap rounds off the rest.
    if (v) {
        body.left(ui::px(0)).top(ui::full()).m_t(ui::px(h));
        cap.left(ui::px(0)).bottom(ui::px(0)).w(ui::full()).h(ui::px(look.thickness));
        inner_clip.left(ui::px(0)).top(ui::percent(0)).m_t(ui::px(-h));
        box.left(ui::px(0)).top(ui::percent(-100));
    } else {
        body.top(ui::px(0)).left(ui::full()).m_l(ui::px(h));
        cap.top(ui::px(0)).right(ui::px(0)).h(ui::full()).w(ui::px(look.thickness));
        inner_clip.top(ui::px(0)).left(ui::percent(0)).m_l(ui::px(-h));
        box.top(ui::px(0)).left(ui::percent(-100));
    }
    ui::AnyElement layer_f = offset_layer("segment-back", std::move(body), layer_motion(PhaseCurve::SegmentLength, -1));
    inner_clip.child(std::move(layer_f));
    box.child(std::move(cap)).child(std::move(inner_clip));
    ui::AnyElement layer_b = offset_layer("segment-end", std::move(box), layer_motion(PhaseCurve::SegmentLength, 1));
    ui::Div clip = full_box().overflow_hidden().child(std::move(layer_b));
    return offset_layer("segment-start", std::move(clip), layer_motion(PhaseCurve::SegmentStart, 1));
}

ui::Hsla step_color(const theme::Theme& current, ColorRole role, std::size_t index) {
    if (index == 0) {
        return current.text_soft();
    }
    return role_color(current, role).value_or(current.text_strong());
}

}  // namespace

ProgressMax ProgressMax::steps(std::initializer_list<std::string_view> names) {
    std::vector<SharedText> shared;
    shared.reserve(names.size());
    for (std::string_view name : names) {
        shared.push_back(std::make_shared<const std::string>(name));
    }
    return steps(std::move(shared));
}

ProgressSize progress_size(std::uint8_t size) {
    return kSizes[std::min<std::size_t>(size, kSizes.size() - 1)];
}

// With steps the maximum is the last index: 4 names give 3. One name or none gives 1, and a number
// that is not finite and positive gives 100, so callers can divide by the result.
float progress_maximum(const ProgressMax& max) {
    if (const auto* number = std::get_if<ProgressMax::Number>(&max.kind)) {
        return std::isfinite(number->value) && number->value > 0 ? number->value : 100.0f;
    }
    const auto& steps = std::get<ProgressMax::Steps>(max.kind);
    return std::max(static_cast<float>(steps.names.size()) - 1.0f, 1.0f);
}

// `maximum` must be above 0, as progress_maximum ensures. 1 of 3 gives 33, and infinity gives 100
// by the second test.
float progress_percentage(float value, float maximum) {
    if (std::isnan(value) || value < 0) {
        return 0;
    }
    if (value > maximum) {
        return 100;
    }
    // std::round: halves away from zero (2.5 gives 3).
    return std::round(value / maximum * 100.0f);
}

std::string percentage_text(float percentage) {
    return std::to_string(static_cast<int>(percentage)) + "%";
}

Segment indeterminate_segment(ProgressAnimation animation, float phase, bool mirrored) {
    const float p = fract(std::isfinite(phase) ? phase : 0.0f);
    // Rises from 0 to 1 over the first half of the cycle and falls back over the second, each half
    // eased on its own.
    const float a = p < 0.5f ? ease(fract(2 * p)) : 1 - ease(fract(2 * p - 1));
    float r = 0;
    float k = 0.5f;
    // r is the unclamped start and k the length, so a segment may stick out of the track. PingPong
    // runs r from −0.125 to 0.625 and back, so at each turn the clamping below cuts 0.5 to 0.375.
    // Stretch keeps its centre at 0.5 and grows from half the track to all of it.
    switch (animation) {
        case ProgressAnimation::SlideBack:
            r = 1 - 1.5f * p;
            break;
        case ProgressAnimation::PingPong:
            r = 0.75f * a - 0.125f;
            break;
        case ProgressAnimation::Stretch:
            r = 0.25f * (1 - a);
            k = 0.5f + 0.5f * a;
            break;
        case ProgressAnimation::Slide:
        default:
            // r runs from −0.5 towards 1: at phase 0 the segment lies wholly before the track, at
            // 1/3 it fills 0 to 0.5, at 2/3 it fills 0.5 to 1, and then it leaves at the far end.
            r = 1.5f * p - 0.5f;
            break;
    }
    const float start = std::clamp(r, 0.0f, 1.0f);
    const float length = std::clamp(r + k, 0.0f, 1.0f) - start;
    // The mirrored segment starts where the plain one ends, measured from the other side: 0 to 0.5
    // becomes 0.5 to 1.
    if (mirrored) {
        return {std::clamp(1 - (r + k), 0.0f, 1.0f), length};
    }
    return {start, length};
}

// Empty until the first indeterminate bar is drawn with motion on.
std::optional<ui::Instant> indeterminate_epoch() {
    // Read only after call_once has run in this thread's view (the UI thread sets it).
    return epoch_value;
}

// Doubling keeps the phase from wrapping to 0, which would bring the full fill back, at the moment
// the countdown ends. A duration too long to double gives the longest duration instead of
// overflowing.
ui::Duration countdown_period(ui::Duration duration) {
    if (duration > ui::Duration::max() / 2) {
        return ui::Duration::max();
    }
    return duration * 2;
}

ui::AnyElement Progress::render(ui::Window& window, ui::App& app) && {
    return render_progress(std::move(*this), window, app);
}

ui::AnyElement render_progress(Progress record, ui::Window& window, ui::App& app) {
    apply_defaults(record, app);
    // A value that is not a number counts as 0 everywhere: percentage, node and geometry.
    if (record.value && std::isnan(*record.value)) {
        record.value = 0.0f;
    }
    const std::shared_ptr<const theme::Theme> current = theme::theme(app);
    const float maximum = progress_maximum(record.max);
    const bool vertical = record.orientation == Orientation::Vertical;
    const ProgressSize size = progress_size(record.size);
    const float line_height = action::line_height_for(size.text_size);
    const bool motion_on = theme::motion_enabled(app);
    const ui::Instant now = app.animation_clock().now();

    BarLook look;
    look.vertical = vertical;
    look.mirrored = !vertical && providers::current_locale(app).direction == providers::TextDirection::Rtl;
    look.thickness = size.thickness;
    look.color = role_color(*current, record.color).value_or(current->background_inverse());
    look.scale_factor = window.scale_factor();

    std::optional<float> percentage;
    float fraction = 0;
    bool countdown = false;
    if (record.value) {
        percentage = progress_percentage(*record.value, maximum);
        countdown = record.duration && *record.duration > ui::Duration::zero() && motion_on;
        if (countdown) {
            fraction = *percentage / 100;
        } else {
            const std::array target{*percentage / 100};
            // Keyed inside the bar's id, so two bars do not share one tween. A countdown skips it,
            // since its layer does the moving.
            fraction = window.with_element_id(&record.id, [&] {
                return motion::use_tween("percent", target, kTweenDuration, window, app).front();
            });
        }
    }

    ui::Div root = ui::div().id(record.id).flex().gap(ui::rems(0.5f));
    if (vertical) {
        root.h(ui::full()).flex_row_reverse();
    } else {
        root.w(ui::full()).flex_col();
    }

    // The label's basis is the eased fraction and its text is set to its end, so the text follows
    // the tip of the fill, while its number is already the target percentage.
    if (record.status && percentage) {
        ui::Div row = ui::div().flex();
        ui::Div label = ui::div()
                            .flex()
                            .whitespace_nowrap()
                            .text_size(ui::px(size.text_size))
                            .line_height(ui::LineHeight::pixels(line_height))
                            .text_color(current->text_faint())
                            .flex_basis(ui::percent(fraction * 100))
                            .justify_end();
        if (vertical) {
            row.flex_col().h(ui::full());
            if (record.inverted) {
                label.flex_col_reverse();
            } else {
                label.flex_col();
            }
        } else {
            row.flex_row().w(ui::full());
            label.items_center();
            if (record.inverted) {
                label.flex_row_reverse();
            } else {
                label.flex_row();
            }
        }
        if (record.inverted) {
            row.justify_end();
        }
        label.child(ui::text(record.status_text ? *record.status_text : percentage_text(*percentage)));
        root.child(std::move(row).child(std::move(label)));
    }

    ui::Div track = ui::div()
                        .relative()
                        .overflow_hidden()
                        .rounded(kFullyRounded)
                        .bg(current->background_emphasis())
                        .flex_grow(0)
                        .flex_shrink(0);
    if (vertical) {
        track.w(ui::px(size.thickness)).h(ui::full());
    } else {
        track.w(ui::full()).h(ui::px(size.thickness));
    }
    if (record.value) {
        if (countdown) {
            track.child(countdown_bar(look, fraction, record.inverted, *record.duration, now));
        } else {
            track.child(determinate_bar(look, fraction, record.inverted));
        }
    } else if (!motion_on) {
        // With motion off there is no phase to show, so the whole track is filled.
        track.child(full_box().rounded(kFullyRounded).bg(look.color));
    } else {
        track.child(indeterminate_bar(look, record.animation, ensure_indeterminate_epoch(now)));
    }
    root.child(std::move(track));

    if (const auto* steps = std::get_if<ProgressMax::Steps>(&record.max.kind)) {
        ui::Div row = ui::div()
                          .flex()
                          .text_size(ui::px(size.text_size))
                          .line_height(ui::LineHeight::pixels(line_height))
                          .overflow_hidden()
                          .truncate();
        if (vertical) {
            row.flex_col();
        }
        if (record.inverted) {
            row.justify_start();
        } else {
            row.justify_end();
        }
        if (record.value) {
            // round() halves away from zero; NaN was made 0 above.
            const float index = std::max(std::round(*record.value), 0.0f);
            // Compared as floats before the cast, because converting a float too large for size_t
            // is undefined. With 3 names a value of 1.5 shows index 2, and 2.5 rounds to 3 and
            // shows none.
            if (index < static_cast<float>(steps->names.size())) {
                const auto at = static_cast<std::size_t>(index);
                row.child(ui::div()
                              .text_color(step_color(*current, record.color, at))
                              .child(ui::text(steps->names[at] ? *steps->names[at] : std::string())));
            }
        }
        root.child(std::move(row));
    }

    root.refine(record.style);

    ui::AccessibilityProperties node;
    node.role = ui::AccessibilityRole::ProgressIndicator;
    node.min_value = 0.0;
    node.max_value = maximum;
    // An indeterminate bar reports the range alone. Otherwise the node gets the clamped value
    // itself, not the rounded percentage, which goes into the text.
    if (record.value && percentage) {
        node.value = std::clamp(*record.value, 0.0f, maximum);
        node.value_text = percentage_text(*percentage);
    }
    return std::move(root).accessibility(std::move(node));
}

}  // namespace vemo_ui::components::feedback
