#pragma once

// The built-in palettes: 26 named sets of 11 shades (50, 100, 200 … 900, 950), stored as sRGB and
// handed out as HSLA. Pure functions over a constant table; nothing here keeps state.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "ui/core/color.hpp"

namespace vemo_ui::theme {

inline constexpr std::size_t kPaletteCount = 26;
inline constexpr std::size_t kShadeCount = 11;
// The shade numbers, in the order every palette stores its shades.
inline constexpr std::array<std::uint16_t, kShadeCount> kShadeNumbers = {50,  100, 200, 300, 400, 500,
                                                                         600, 700, 800, 900, 950};

struct Palette {
    std::string name;
    std::array<ui::Hsla, kShadeCount> shades{};  // in the order of kShadeNumbers

    bool operator==(const Palette&) const = default;
};

// The colour of 0xRRGGBB as HSLA, computed in 32-bit floats (alpha 1). On equal channels the hue
// is taken from red, then green, then blue. Not ui::rgb: palettes must give these exact bits.
ui::Hsla srgb_to_hsla(std::uint32_t rgb);
// The same conversion from straight channels in 0..1 (hue kept below 1), for colours computed
// from theme colours.
ui::Hsla hsla_from_rgb(float r, float g, float b, float a);

// The built-in palette named exactly `name` (bytes compared: no case folding, no trimming).
std::optional<Palette> palette_by_name(std::string_view name);

// Every built-in palette name, in table order.
std::array<std::string_view, kPaletteCount> palette_names();

}  // namespace vemo_ui::theme
