#pragma once

// From a configuration's palettes and token overrides to the 27 concrete colours of a theme.
// Pure functions: the configuration and the built-in table are all they read.

#include <array>

#include "ui/core/color.hpp"
#include "vemo_ui/src/theme/design/config.hpp"
#include "vemo_ui/src/theme/design/tokens.hpp"

namespace vemo_ui::theme {

using ThemeColors = std::array<ui::Hsla, kThemeColorCount>;

// The reference of `token` in the given mode: the last entry for it in that mode's override list,
// else the built-in default.
ColorRef token_default(const ThemeConfig& config, bool dark, ColorToken token);

// The colour a reference stands for: a role palette's shade nearest to the number asked for (ties
// to the lower number, so below 50 gives 50 and above 950 gives 950), or white, or black.
ui::Hsla resolve_color_ref(const ThemeConfig& config, ColorRef ref);

// The 27 colours in ThemeColor order. Reads only the role palettes, the override lists and the
// monochrome-primary flag.
ThemeColors resolve_colors(const ThemeConfig& config, bool dark);

}  // namespace vemo_ui::theme
