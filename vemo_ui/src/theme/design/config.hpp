#pragma once

// ThemeConfig, the library's design configuration, and ThemeSettings, the application-wide global
// that holds it together with three user preferences. Both are plain values; the App owns the
// global.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "vemo_ui/src/theme/design/palette.hpp"
#include "vemo_ui/src/theme/design/tokens.hpp"

namespace vemo_ui::theme {

// A semantic icon key and the icon name it stands for instead of its default.
struct IconOverride {
    std::string key;
    std::string icon_name;
    bool operator==(const IconOverride&) const = default;
};

// The seven role palettes of the defaults: green, blue, green, blue, yellow, red, slate.
std::array<Palette, kPaletteRoleCount> default_role_palettes();

struct ThemeConfig {
    std::vector<IconOverride> icon_overrides;
    std::vector<TokenOverride> light_overrides;  // read by token_default in light mode
    std::vector<TokenOverride> dark_overrides;   // read by token_default in dark mode
    std::uint64_t spin_period_ms = 900;          // one turn of a loading icon
    std::uint64_t transition_ms = 150;           // component transitions
    std::uint64_t scroll_duration_ms = 150;      // smooth scrolling
    bool reduce_motion = false;                  // apply_theme replaces it with the preference
    std::array<Palette, kPaletteRoleCount> palettes = default_role_palettes();  // by PaletteRole
    std::string sans_family = "Public Sans";
    std::string mono_family = "Consolas";
    float radius_rem = 0.25f;         // the base corner radius
    bool monochrome_primary = false;  // primary black in light mode, white in dark mode
    std::uint8_t icon_family = 0;     // 0 keeps the default icon names

    bool operator==(const ThemeConfig&) const = default;

    const Palette& palette(PaletteRole role) const { return palettes[static_cast<std::size_t>(role)]; }
    Palette& palette(PaletteRole role) { return palettes[static_cast<std::size_t>(role)]; }
};

ThemeConfig default_theme_config();

// 0 system (follow the platform's appearance), 1 light, 2 dark.
enum class ColorMode : std::uint8_t { System, Light, Dark };

// 0 motion allowed, 1 motion reduced, 2 follow the platform's animation setting.
enum class MotionPreference : std::uint8_t { Allowed, Reduced, FollowPlatform };

// The settings global; absent until set_theme_config stores one. Nothing in the library changes
// the three preferences: set_theme_config keeps them.
struct ThemeSettings {
    ThemeConfig config;
    // 0..3; the Theme carries it with bit 0 flipped. A value above 3 counts as 0.
    std::uint8_t interaction_style = 0;
    ColorMode color_mode = ColorMode::System;
    MotionPreference motion_preference = MotionPreference::FollowPlatform;

    bool operator==(const ThemeSettings&) const = default;
};

}  // namespace vemo_ui::theme
