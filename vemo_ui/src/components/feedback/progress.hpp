#pragma once

// Progress: a horizontal or vertical progress bar, determinate (filled to a value's share of the
// maximum, the end eased over 200 ms when the value changes, or emptied over a countdown) or
// indeterminate (a rounded segment running a 2 s cycle). A render-once record: the value tween is
// the only state, kept under the child "percent" of the record's id.
//
// The indeterminate segment and the countdown move on compositor layers whose offset channels
// sample closures made at render, so an animation frame renders, lays out and allocates nothing of
// the bar's. Every indeterminate bar of the process runs from one start instant, so all move in
// step.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "ui/elements/element.hpp"
#include "ui/elements/element_id.hpp"
#include "ui/style/style.hpp"
#include "ui/tasks/time.hpp"
#include "vemo_ui/src/components/action/color_role.hpp"

namespace ui {
class App;
class Window;
}  // namespace ui

namespace vemo_ui::components::feedback {

using action::ColorRole;
using SharedText = std::shared_ptr<const std::string>;

enum class Orientation : std::uint8_t { Horizontal = 0, Vertical = 1 };

enum class ProgressAnimation : std::uint8_t { Slide = 0, SlideBack = 1, PingPong = 2, Stretch = 3 };

// The maximum: a number, or the names of the steps in order (the maximum is then the last index).
struct ProgressMax {
    struct Number {
        float value = 100;
    };
    struct Steps {
        std::vector<SharedText> names;
    };
    std::variant<Number, Steps> kind = Number{};

    static ProgressMax number(float value) { return {Number{value}}; }
    static ProgressMax steps(std::vector<SharedText> names) { return {Steps{std::move(names)}}; }
    static ProgressMax steps(std::initializer_list<std::string_view> names);
};

// What a provider scope may set for the Progresses inside it.
struct ProgressDefaults {
    std::optional<ColorRole> color;
    std::optional<std::uint8_t> size;
};

inline constexpr std::uint8_t kProgressSizeCount = 7;

struct ProgressSize {
    float thickness = 0;  // px
    float text_size = 0;  // px
};

// Thickness and text size for `size` (0 to 6; a larger one counts as 6).
ProgressSize progress_size(std::uint8_t size);

struct Progress {
    ui::StyleRefinement style;  // applied to the root last
    ProgressMax max;
    std::optional<float> value;  // none: indeterminate
    std::optional<ui::Duration> duration;  // countdown of a determinate bar
    ui::ElementId id;
    SharedText status_text;  // null: the percentage
    bool status = false;
    bool inverted = false;
    Orientation orientation = Orientation::Horizontal;
    bool color_explicit = false;
    bool size_explicit = false;
    ProgressAnimation animation = ProgressAnimation::Slide;
    ColorRole color = ColorRole::Primary;
    std::uint8_t size = 3;

    explicit Progress(ui::ElementId element_id) : id(std::move(element_id)) {}

    // The two fields that provider defaults may fill: setting one marks it as the caller's.
    Progress&& set_color(ColorRole role) {
        color = role;
        color_explicit = true;
        return std::move(*this);
    }
    Progress&& set_size(std::uint8_t new_size) {
        size = new_size;
        size_explicit = true;
        return std::move(*this);
    }

    ui::AnyElement render(ui::Window& window, ui::App& app) &&;
};

ui::AnyElement render_progress(Progress record, ui::Window& window, ui::App& app);

// --- The pieces render_progress is made of (tests read them) --------------------------------------

// A number maximum that is finite and above 0, else 100; steps: the last index, at least 1.
float progress_maximum(const ProgressMax& max);
// 0 below 0 (and for a value that is not a number), 100 above the maximum, else the share of it
// rounded half away from zero: a whole number.
float progress_percentage(float value, float maximum);
// The percentage as text: "42%".
std::string percentage_text(float percentage);

// The segment an indeterminate bar draws at phase `phase` of its cycle, as fractions of the track:
// [start, start + length]. Mirrored for a horizontal bar in a right-to-left layout.
struct Segment {
    float start = 0;
    float length = 0;
};
Segment indeterminate_segment(ProgressAnimation animation, float phase, bool mirrored);

// The instant every indeterminate bar's cycle runs from: fixed by the first indeterminate bar with
// motion drawn in the process (none before).
std::optional<ui::Instant> indeterminate_epoch();
inline constexpr ui::Duration kIndeterminatePeriod = std::chrono::seconds(2);

// The countdown's period, twice its duration; one that does not fit the duration type saturates.
ui::Duration countdown_period(ui::Duration duration);

}  // namespace vemo_ui::components::feedback
