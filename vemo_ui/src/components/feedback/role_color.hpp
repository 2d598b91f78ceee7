#pragma once

// The theme colour of a colour role, shared by the feedback components.

#include <optional>

#include "ui/core/color.hpp"
#include "vemo_ui/src/components/action/color_role.hpp"
#include "vemo_ui/src/components/action/role_color.hpp"
#include "vemo_ui/src/theme/design/theme.hpp"

namespace vemo_ui::components::feedback {

// The role's theme colour; none for neutral, which each component maps to tokens of its own. A
// byte outside the seven roles counts as primary.
inline std::optional<ui::Hsla> role_color(const theme::Theme& theme, action::ColorRole role) {
    if (role == action::ColorRole::Neutral) {
        return std::nullopt;
    }
    return action::role_color(theme, role, theme.primary());
}

}  // namespace vemo_ui::components::feedback
