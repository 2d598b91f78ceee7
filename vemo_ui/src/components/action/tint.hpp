#pragma once

// The Button's hover tint. While rendering, the button registers up to four colour transitions
// (rest colour to hover colour) and paints the nudged start colours register_tint hands back; the
// tint element then fades a value from 0 to 1 while the button is hovered and, while it paints the
// button, remaps every colour within 0.5/255 of a start toward its end by that value. The fade
// runs in animation frames: no view renders while it moves.

#include <array>
#include <cstdint>

#include "ui/core/color.hpp"
#include "ui/elements/element.hpp"
#include "ui/elements/element_id.hpp"

namespace ui {
class App;
}  // namespace ui

namespace vemo_ui::components::action {

struct TintState {
    static constexpr std::size_t kMaxTransitions = 4;
    ui::ElementId id;  // the button's; the tint element is its child "tint"
    std::array<ui::Rgba, kMaxTransitions> starts{};
    std::array<ui::Rgba, kMaxTransitions> ends{};
    std::uint8_t count = 0;
    bool hovered = false;  // the fade's target: 1 while hovered, 0 otherwise
};

// Records `from` → `to` and returns the colour to paint at rest (see tint.cpp for the rules): equal
// colours record nothing and paint `from`; a transparent `from` toward a visible `to` paints `to`
// at alpha 1/1024; otherwise `from` with its alpha moved by 1/255 (the nudge keeps the start apart
// from the same colour painted unnudged elsewhere). Only four, and only pairs apart by more than
// 0.5/255 on some channel, are recorded.
ui::Hsla register_tint(TintState& state, ui::Hsla from, ui::Hsla to);

// The button's element inside the tint element (an animated element with id `state.id`/"tint",
// the fade on its fifth channel): a tween on cubic-bézier (0, 0, 0.2, 1) over the theme's
// transition_duration, jumping when motion is off or the duration is 0.
ui::AnyElement wrap_in_tint(TintState state, ui::AnyElement element, ui::App& app);

}  // namespace vemo_ui::components::action
