#include "vemo_ui/src/theme/design/theme.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "vemo_ui/src/theme/design/palette_table.hpp"
#include "vemo_ui/src/theme/fonts/fonts.hpp"

namespace vemo_ui::theme {
namespace {

// The last applied interaction style plus one; 0 until a theme has been applied. Process-wide,
// written and read on the UI thread only.
std::uint8_t g_last_applied_style = 0;

constexpr std::uint8_t kUnsetStyle = 1;

// A preference above 3 means nothing: it counts as the default, 0.
std::uint8_t effective_style_preference(std::uint8_t preference) {
    return preference <= 3 ? preference : 0;
}

float radius_px_of(float radius_rem) {
    const float px = radius_rem * 16.0f * 1.5f;
    return std::isnan(px) ? 0.0f : std::max(px, 0.0f);
}

bool resolves_dark(ColorMode mode, ui::Appearance appearance) {
    return mode == ColorMode::Dark || (mode == ColorMode::System && appearance == ui::Appearance::Dark);
}

bool resolves_reduce_motion(MotionPreference preference, bool platform_animations_off) {
    switch (preference) {
        case MotionPreference::Reduced:
            return true;
        case MotionPreference::FollowPlatform:
            return platform_animations_off;
        case MotionPreference::Allowed:
            break;
    }
    return false;
}

const ThemeSettings& default_settings() {
    static const ThemeSettings settings;
    return settings;
}

const ThemeSettings& current_settings(const ui::App& app) {
    const ThemeSettings* stored = app.try_global<ThemeSettings>();
    return stored != nullptr ? *stored : default_settings();
}

// The installed theme's handle, or the default light theme's, built once.
const std::shared_ptr<const Theme>& current_theme(const ui::App& app) {
    if (const ThemeGlobal* installed = app.try_global<ThemeGlobal>();
        installed != nullptr && installed->theme) {
        return installed->theme;
    }
    static const std::shared_ptr<const Theme> default_light =
        std::make_shared<const Theme>(resolve_theme(default_theme_config(), /*dark=*/false));
    return default_light;
}

}  // namespace

// --- Configuration defaults ---------------------------------------------------------------------

std::array<Palette, kPaletteRoleCount> default_role_palettes() {
    using detail::required_palette_row;
    static constexpr std::array<std::size_t, kPaletteRoleCount> rows = {
        required_palette_row("green"), required_palette_row("blue"),   required_palette_row("green"),
        required_palette_row("blue"),  required_palette_row("yellow"), required_palette_row("red"),
        required_palette_row("slate"),
    };
    static const std::array<Palette, kPaletteRoleCount> palettes = [] {
        std::array<Palette, kPaletteRoleCount> built;
        std::transform(rows.begin(), rows.end(), built.begin(), detail::palette_at);
        return built;
    }();
    return palettes;
}

ThemeConfig default_theme_config() {
    return ThemeConfig{};
}

// --- Theme ----------------------------------------------------------------------------------------

bool Theme::operator==(const Theme& other) const {
    const bool same_overrides =
        icon_overrides == other.icon_overrides ||
        (icon_overrides && other.icon_overrides && *icon_overrides == *other.icon_overrides);
    return same_overrides && colors == other.colors && sans_family == other.sans_family &&
           mono_family == other.mono_family && spin_period_ms == other.spin_period_ms &&
           transition_ms == other.transition_ms && scroll_duration_ms == other.scroll_duration_ms &&
           reduce_motion == other.reduce_motion && radius_px == other.radius_px &&
           icon_family == other.icon_family && interaction_style == other.interaction_style &&
           dark == other.dark;
}

// --- Resolution -----------------------------------------------------------------------------------

Theme resolve_theme(const ThemeConfig& config, bool dark) {
    return Theme{
        .colors = resolve_colors(config, dark),
        .icon_overrides = std::make_shared<const std::vector<IconOverride>>(config.icon_overrides),
        .sans_family = config.sans_family,
        .mono_family = config.mono_family,
        .spin_period_ms = config.spin_period_ms,
        .transition_ms = config.transition_ms,
        .scroll_duration_ms = config.scroll_duration_ms,
        .reduce_motion = config.reduce_motion,
        .radius_px = radius_px_of(config.radius_rem),
        .icon_family = config.icon_family,
        .interaction_style = 1,
        .dark = dark,
    };
}

void apply_theme(ui::App& app) {
    // 1. The settings, or the defaults. (The platform is told no preferred appearance: the
    //    Windows platform layer would ignore it.)
    const ThemeSettings& settings = current_settings(app);

    // 2. What the platform says: its appearance and whether client-area animations are off.
    const ui::Appearance appearance = app.window_appearance();
    const bool animations_off = app.prefers_reduced_motion();

    // 3. The new theme, with the preferences applied.
    Theme next = resolve_theme(settings.config, resolves_dark(settings.color_mode, appearance));
    next.reduce_motion = resolves_reduce_motion(settings.motion_preference, animations_off);
    next.interaction_style =
        static_cast<std::uint8_t>(effective_style_preference(settings.interaction_style) ^ 1u);

    // 4. The framework's own animations follow the application's flag; a change redraws every
    //    window, even when the theme itself stays as it is.
    app.set_reduced_motion(next.reduce_motion);

    // 5. An equal theme changes nothing else: no observer is told, nothing is redrawn.
    if (const ThemeGlobal* current = app.try_global<ThemeGlobal>();
        current != nullptr && current->theme && *current->theme == next) {
        return;
    }

    // New families may need web fonts (only where an application turned them on).
    const ThemeGlobal* installed = app.try_global<ThemeGlobal>();
    const bool fonts_changed = installed == nullptr || !installed->theme ||
                               installed->theme->sans_family != next.sans_family ||
                               installed->theme->mono_family != next.mono_family;
    const std::string sans_family = settings.config.sans_family;
    const std::string mono_family = settings.config.mono_family;

    // 6. Remember the style the controls' cursors follow, then install the theme; windows that
    //    read it draw again through the global.
    const std::uint8_t previous = g_last_applied_style;
    const std::uint8_t style = next.interaction_style;
    g_last_applied_style = static_cast<std::uint8_t>(style + 1);
    app.set_global(ThemeGlobal{std::make_shared<const Theme>(std::move(next))});
    if (fonts_changed) {
        fonts::ensure_theme_web_fonts(app, sans_family, mono_family);
    }

    // 7. The style changes controls that may not read the theme at all (their cursor): redraw all.
    const std::uint8_t previous_style = previous == 0 ? kUnsetStyle : static_cast<std::uint8_t>(previous - 1);
    if (style != previous_style) {
        app.refresh_windows();
    }
}

void set_theme_config(ui::App& app, ThemeConfig config) {
    if (app.has_global<ThemeSettings>()) {
        app.update_global<ThemeSettings>(
            [&config](ThemeSettings& settings, ui::App&) { settings.config = std::move(config); });
    } else {
        app.set_global(ThemeSettings{.config = std::move(config)});
    }
    apply_theme(app);
}

std::shared_ptr<const Theme> set_theme(ui::App& app, std::shared_ptr<const Theme> theme) {
    std::optional<ThemeGlobal> previous =
        theme ? app.set_global(ThemeGlobal{std::move(theme)}) : app.remove_global<ThemeGlobal>();
    return previous ? std::move(previous->theme) : nullptr;
}

// --- Readers --------------------------------------------------------------------------------------

std::shared_ptr<const Theme> theme(const ui::App& app) {
    return current_theme(app);
}

ThemeConfig theme_config(const ui::App& app) {
    return current_settings(app).config;
}

ThemeSettings theme_settings(const ui::App& app) {
    return current_settings(app);
}

std::chrono::milliseconds transition_duration(const ui::App& app) {
    const Theme& current = *current_theme(app);
    switch (current.interaction_style) {
        case 0:
            return std::chrono::milliseconds(current.transition_ms);
        case 1:
            return std::chrono::milliseconds(83);
        default:
            return std::chrono::milliseconds(0);
    }
}

bool motion_enabled(const ui::App& app) {
    const Theme& current = *current_theme(app);
    return current.transition_ms != 0 && !current.reduce_motion && !app.reduced_motion();
}

bool uses_pointer_cursor() {
    return g_last_applied_style == 1;
}

namespace testing {
void reset_last_applied_style() {
    g_last_applied_style = 0;
}
}  // namespace testing

}  // namespace vemo_ui::theme
