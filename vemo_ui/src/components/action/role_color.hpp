#pragma once

// The theme colour each colour role stands for. Neutral has no single colour: each control names
// the neutral token it draws with.

#include "ui/core/color.hpp"
#include "vemo_ui/src/components/action/color_role.hpp"

namespace vemo_ui::theme {
struct Theme;
}  // namespace vemo_ui::theme

namespace vemo_ui::components::action {

// primary, secondary, success, warning, error or info; `neutral` for Neutral.
ui::Hsla role_color(const theme::Theme& theme, ColorRole role, ui::Hsla neutral);

}  // namespace vemo_ui::components::action
