/*
 * Converts packed sRGB colours to HSLA and builds palettes from the constant table. A name is
 * turned into a row number, and palette_at then converts that row's shades afresh, so the caller
 * gets an independent value it may change.
 */
#include "vemo_ui/src/theme/design/palette.hpp"

#include <algorithm>
#include <cmath>

#include "vemo_ui/src/theme/design/palette_table.hpp"

namespace vemo_ui::theme {

ui::Hsla srgb_to_hsla(std::uint32_t rgb) {
    const float r = static_cast<float>((rgb >> 16) & 0xFF) / 255.0f;
    const float g = static_cast<float>((rgb >> 8) & 0xFF) / 255.0f;
    const float b = static_cast<float>(rgb & 0xFF) / 255.0f;
    return hsla_from_rgb(r, g, b, 1.0f);
}

ui::Hsla hsla_from_rgb(float r, float g, float b, float a) {
    const float max = std::max({r, g, b});
    const float min = std::min({r, g, b});
    const float l = (max + min) * 0.5f;
    const float d = max - min;

    float s = 0.0f;
    // Black and white are left at saturation 0, because the divisor below would be zero for them.
    if (l != 0.0f && l != 1.0f) {
        s = l < 0.5f ? d / (2.0f * l) : d / (2.0f - 2.0f * l);
    }

    float h = 0.0f;
    if (d != 0.0f) {
        if (r == max) {
            h = std::fmod((g - b) / d, 6.0f);
            // fmod keeps the sign of its input, so reds with more blue than green come out
            // negative. 0xFF0080 gives about -0.50, then 5.50, and a hue of about 0.92.
            if (h < 0.0f) {
                h += 6.0f;
            }
            h /= 6.0f;
        } else if (g == max) {
            h = ((b - r) / d + 2.0f) / 6.0f;
        } else {
            h = ((r - g) / d + 4.0f) / 6.0f;
        }
    }
    // A tiny negative value plus 6 can round to exactly 6, which would give a hue of 1; that is
    // the same red as 0.
    if (h >= 1.0f) {
        h = 0.0f;
    }
    return ui::Hsla{h, s, l, a};
}

std::optional<Palette> palette_by_name(std::string_view name) {
    const auto row = detail::palette_row(name);
    if (!row) {
        return std::nullopt;
    }
    return detail::palette_at(*row);
}

std::array<std::string_view, kPaletteCount> palette_names() {
    std::array<std::string_view, kPaletteCount> names;
    std::transform(detail::kPalettes.begin(), detail::kPalettes.end(), names.begin(),
                   [](const detail::PaletteRow& row) { return row.name; });
    return names;
}

namespace detail {

Palette palette_at(std::size_t row) {
    Palette palette;
    palette.name = std::string(kPalettes[row].name);
    std::transform(kPalettes[row].rgb.begin(), kPalettes[row].rgb.end(), palette.shades.begin(),
                   srgb_to_hsla);
    return palette;
}

}  // namespace detail
}  // namespace vemo_ui::theme
