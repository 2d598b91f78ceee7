#pragma once

// The colour roles components draw with (ColorToken), the seven role palettes a configuration
// holds (PaletteRole), and where a token takes its colour from (ColorRef).

#include <cstddef>
#include <cstdint>

namespace vemo_ui::theme {

// Which of a configuration's seven palettes; the enum has exactly the seven, so a reference can't
// name a palette that isn't there.
enum class PaletteRole : std::uint8_t { Primary, Secondary, Success, Info, Warning, Error, Neutral };
inline constexpr std::size_t kPaletteRoleCount = 7;

enum class ColorToken : std::uint8_t {
    Primary,
    Secondary,
    Success,
    Info,
    Warning,
    Error,
    TextFaint,
    TextSoft,
    TextMedium,
    Text,
    TextStrong,
    TextOnInverse,
    Background,
    BackgroundMuted,
    BackgroundRaised,
    BackgroundEmphasis,
    BackgroundInverse,
    Border,
    BorderMuted,
    BorderEmphasis,
    BorderInverse,
};
inline constexpr std::size_t kColorTokenCount = 21;

enum class ColorRefKind : std::uint8_t { White, Shade, Black };

struct ColorRef {
    ColorRefKind kind = ColorRefKind::White;
    std::uint16_t shade = 0;                  // a shade number (50 … 950) for Shade
    PaletteRole role = PaletteRole::Primary;  // for Shade

    static constexpr ColorRef white() { return {ColorRefKind::White, 0, PaletteRole::Primary}; }
    static constexpr ColorRef black() { return {ColorRefKind::Black, 0, PaletteRole::Primary}; }
    static constexpr ColorRef of(PaletteRole role, std::uint16_t shade) {
        return {ColorRefKind::Shade, shade, role};
    }
    constexpr bool operator==(const ColorRef&) const = default;
};

// One entry of a mode's override list: later entries for the same token shadow earlier ones.
struct TokenOverride {
    ColorToken token = ColorToken::Primary;
    ColorRef ref;
    constexpr bool operator==(const TokenOverride&) const = default;
};

// Positions of the 27 colours a resolved theme carries.
enum class ThemeColor : std::uint8_t {
    Tint,  // equal to Primary
    Blue,
    Violet,
    Amber,
    Rose,
    Cyan,
    TextFaint,
    TextSoft,
    TextMedium,
    Text,
    TextStrong,
    TextOnInverse,
    Background,
    BackgroundMuted,
    BackgroundRaised,
    BackgroundEmphasis,
    BackgroundInverse,
    Border,
    BorderMuted,
    BorderEmphasis,
    BorderInverse,
    Primary,
    Secondary,
    Success,
    Warning,
    Error,
    Info,
};
inline constexpr std::size_t kThemeColorCount = 27;
static_assert(static_cast<std::size_t>(ThemeColor::Info) + 1 == kThemeColorCount);
static_assert(static_cast<std::size_t>(ColorToken::BorderInverse) + 1 == kColorTokenCount);
static_assert(static_cast<std::size_t>(PaletteRole::Neutral) + 1 == kPaletteRoleCount);

}  // namespace vemo_ui::theme
