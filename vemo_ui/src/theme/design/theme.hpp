#pragma once

// The resolved Theme every component reads, the application-wide Theme global that holds it, and
// the operations that resolve, install and read it.
//
// Sections:
//   Theme             the resolved record: 27 colours, fonts, timings, motion flag, radius, style
//   resolution        resolve_theme, apply_theme and its global
//   readers           theme, theme_config, theme_settings, transition_duration, motion_enabled,
//                     uses_pointer_cursor
//
// Everything here runs on the UI thread. The Theme global holds a shared, read-only Theme: `theme`
// hands out that handle, so reading the theme in a render copies nothing and allocates nothing.

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ui/core/color.hpp"
#include "ui/runtime/app.hpp"
#include "vemo_ui/src/theme/design/colors.hpp"
#include "vemo_ui/src/theme/design/config.hpp"

namespace vemo_ui::theme {

// --- Theme ----------------------------------------------------------------------------------------

struct Theme {
    ThemeColors colors{};  // by ThemeColor position; also by name below
    std::shared_ptr<const std::vector<IconOverride>> icon_overrides =
        std::make_shared<const std::vector<IconOverride>>();
    std::string sans_family;
    std::string mono_family;
    std::uint64_t spin_period_ms = 0;
    std::uint64_t transition_ms = 0;
    std::uint64_t scroll_duration_ms = 0;
    bool reduce_motion = false;
    float radius_px = 0;  // the configuration's radius_rem × 16 × 1.5, never below 0
    std::uint8_t icon_family = 0;
    std::uint8_t interaction_style = 1;  // 0..3
    bool dark = false;

    // Colours equal component by component, icon overrides the same list or equal lists.
    bool operator==(const Theme& other) const;

    const ui::Hsla& color(ThemeColor position) const { return colors[static_cast<std::size_t>(position)]; }
    const ui::Hsla& tint() const { return color(ThemeColor::Tint); }
    const ui::Hsla& blue() const { return color(ThemeColor::Blue); }
    const ui::Hsla& violet() const { return color(ThemeColor::Violet); }
    const ui::Hsla& amber() const { return color(ThemeColor::Amber); }
    const ui::Hsla& rose() const { return color(ThemeColor::Rose); }
    const ui::Hsla& cyan() const { return color(ThemeColor::Cyan); }
    const ui::Hsla& text_faint() const { return color(ThemeColor::TextFaint); }
    const ui::Hsla& text_soft() const { return color(ThemeColor::TextSoft); }
    const ui::Hsla& text_medium() const { return color(ThemeColor::TextMedium); }
    const ui::Hsla& text() const { return color(ThemeColor::Text); }
    const ui::Hsla& text_strong() const { return color(ThemeColor::TextStrong); }
    const ui::Hsla& text_on_inverse() const { return color(ThemeColor::TextOnInverse); }
    const ui::Hsla& background() const { return color(ThemeColor::Background); }
    const ui::Hsla& background_muted() const { return color(ThemeColor::BackgroundMuted); }
    const ui::Hsla& background_raised() const { return color(ThemeColor::BackgroundRaised); }
    const ui::Hsla& background_emphasis() const { return color(ThemeColor::BackgroundEmphasis); }
    const ui::Hsla& background_inverse() const { return color(ThemeColor::BackgroundInverse); }
    const ui::Hsla& border() const { return color(ThemeColor::Border); }
    const ui::Hsla& border_muted() const { return color(ThemeColor::BorderMuted); }
    const ui::Hsla& border_emphasis() const { return color(ThemeColor::BorderEmphasis); }
    const ui::Hsla& border_inverse() const { return color(ThemeColor::BorderInverse); }
    const ui::Hsla& primary() const { return color(ThemeColor::Primary); }
    const ui::Hsla& secondary() const { return color(ThemeColor::Secondary); }
    const ui::Hsla& success() const { return color(ThemeColor::Success); }
    const ui::Hsla& warning() const { return color(ThemeColor::Warning); }
    const ui::Hsla& error() const { return color(ThemeColor::Error); }
    const ui::Hsla& info() const { return color(ThemeColor::Info); }
};

// The Theme global's value type: the installed, shared, read-only theme.
struct ThemeGlobal {
    std::shared_ptr<const Theme> theme;
};

// --- Resolution -----------------------------------------------------------------------------------

// The Theme of `config` in the given mode, with interaction style 1 and the configuration's own
// reduce_motion (apply_theme sets both from the preferences).
Theme resolve_theme(const ThemeConfig& config, bool dark);

// Resolves the theme from the settings (or the defaults) and the platform's appearance and
// animation setting, keeps the application's reduced-motion flag in step, and installs the Theme
// global unless an equal theme is already installed. Windows that read the theme draw again
// through the global; all windows draw again when the interaction style or the motion flag
// changes.
void apply_theme(ui::App& app);

// Replaces the configuration in the settings global (creating it with the default preferences,
// else keeping the stored ones), then apply_theme.
void set_theme_config(ui::App& app, ThemeConfig config);

// Installs `theme` as the global, or removes the global for none; returns the previous one (none
// when there was none). For providers that swap a theme in for their subtree and back.
std::shared_ptr<const Theme> set_theme(ui::App& app, std::shared_ptr<const Theme> theme);

// --- Readers --------------------------------------------------------------------------------------

// The installed theme, or the default light theme (built once) when none is installed.
std::shared_ptr<const Theme> theme(const ui::App& app);
// Copies of the settings' configuration and of the settings, or the defaults.
ThemeConfig theme_config(const ui::App& app);
ThemeSettings theme_settings(const ui::App& app);

// The hover transition of clickable controls: the theme's transition_ms for style 0, 83 ms for
// style 1, none for styles 2 and 3.
std::chrono::milliseconds transition_duration(const ui::App& app);

// Components animate only when this holds: transition time not 0, neither the theme's nor the
// application's reduced-motion flag set.
bool motion_enabled(const ui::App& app);

// Clickable controls show the pointing hand exactly when the last applied interaction style is 0;
// before any theme has been applied the style counts as 1 (the arrow).
bool uses_pointer_cursor();

namespace testing {
// Forgets the last applied interaction style (process-wide), so each test starts as a fresh
// process would. Production code never calls it.
void reset_last_applied_style();
}  // namespace testing

}  // namespace vemo_ui::theme
