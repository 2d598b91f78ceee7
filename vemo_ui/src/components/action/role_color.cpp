/*
 * Picks a theme colour by role and hands back the caller's own colour for Neutral.
 */
#include "vemo_ui/src/components/action/role_color.hpp"

#include "vemo_ui/src/theme/design/theme.hpp"

namespace vemo_ui::components::action {

ui::Hsla role_color(const theme::Theme& theme, ColorRole role, ui::Hsla neutral) {
    switch (role) {
        case ColorRole::Primary:
            return theme.primary();
        case ColorRole::Secondary:
            return theme.secondary();
        case ColorRole::Neutral:
            return neutral;
        case ColorRole::Success:
            return theme.success();
        case ColorRole::Warning:
            return theme.warning();
        case ColorRole::Error:
            return theme.error();
        case ColorRole::Info:
            return theme.info();
    }
    // Reached only by a value outside the enumerators, such as a byte cast to ColorRole; it draws
    // as Primary.
    return theme.primary();
}

}  // namespace vemo_ui::components::action
