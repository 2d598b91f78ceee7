/*
 * Works out theme colours in two steps: a token is mapped to a reference, from the overrides or
 * the built-in defaults, and the reference is then looked up in the configured palettes.
 * resolve_colors does this for the whole token list and arranges the results in ThemeColor order,
 * adding a few hues taken straight from the built-in table. Enum values serve as array indexes
 * throughout, so the enums and the default rows must keep matching orders.
 */
#include "vemo_ui/src/theme/design/colors.hpp"

#include <cstddef>
#include <string>

#include "ui/core/contract.hpp"
#include "vemo_ui/src/theme/design/palette_table.hpp"

namespace vemo_ui::theme {
namespace {

// Holds references rather than colours, so a default follows whatever palette the configuration
// gives its role.
struct TokenDefaults {
    ColorRef light;
    ColorRef dark;
};

constexpr ColorRef neutral(std::uint16_t shade) {
    return ColorRef::of(PaletteRole::Neutral, shade);
}

// The built-in references, one row per token in ColorToken order. The first six take their own
// role's palette.
constexpr std::array<TokenDefaults, kColorTokenCount> kTokenDefaults = {{
    {ColorRef::of(PaletteRole::Primary, 500), ColorRef::of(PaletteRole::Primary, 400)},
    {ColorRef::of(PaletteRole::Secondary, 500), ColorRef::of(PaletteRole::Secondary, 400)},
    {ColorRef::of(PaletteRole::Success, 500), ColorRef::of(PaletteRole::Success, 400)},
    {ColorRef::of(PaletteRole::Info, 500), ColorRef::of(PaletteRole::Info, 400)},
    {ColorRef::of(PaletteRole::Warning, 500), ColorRef::of(PaletteRole::Warning, 400)},
    {ColorRef::of(PaletteRole::Error, 500), ColorRef::of(PaletteRole::Error, 400)},
    {neutral(400), neutral(500)},       // text_faint
    {neutral(500), neutral(400)},       // text_soft
    {neutral(600), neutral(300)},       // text_medium
    {neutral(700), neutral(200)},       // text
    {neutral(900), ColorRef::white()},  // text_strong
    {ColorRef::white(), neutral(900)},  // text_on_inverse
    {ColorRef::white(), neutral(900)},  // background
    {neutral(50), neutral(800)},        // background_muted
    {neutral(100), neutral(800)},       // background_raised
    {neutral(200), neutral(700)},       // background_emphasis
    {neutral(900), ColorRef::white()},  // background_inverse
    {neutral(200), neutral(800)},       // border
    {neutral(200), neutral(700)},       // border_muted
    {neutral(300), neutral(700)},       // border_emphasis
    {neutral(900), ColorRef::white()},  // border_inverse
}};

// The index of the shade whose number is nearest to `number`; the lower one on a tie.
constexpr std::size_t nearest_shade(std::uint16_t number) {
    auto distance = [number](std::size_t i) {
        // Subtracts the smaller from the larger, so the distance is never negative.
        return kShadeNumbers[i] > number ? kShadeNumbers[i] - number : number - kShadeNumbers[i];
    };
    std::size_t best = 0;
    for (std::size_t i = 1; i < kShadeNumbers.size(); ++i) {
        // The strict comparison leaves the earlier shade in place on a tie: 450 is 50 away from
        // both 400 and 500, so index 4 (400) stays. Numbers outside the range end up at index 0 or
        // 10.
        if (distance(i) < distance(best)) {
            best = i;
        }
    }
    return best;
}

// A fixed hue of the built-in table, whatever the configuration holds.
ui::Hsla fixed_hue(std::string_view name, bool dark) {
    const auto row = detail::palette_row(name);
    // Must come before the row is dereferenced, since an unknown name gives an empty optional.
    ui::expect(row.has_value(), "a fixed hue of the theme is missing from the palette table");
    // The same shades as the role defaults, 400 in dark mode and 500 in light. Both exist exactly,
    // so the search only turns them into indexes 4 and 5.
    return srgb_to_hsla(detail::kPalettes[*row].rgb[nearest_shade(dark ? 400 : 500)]);
}

}  // namespace

ColorRef token_default(const ThemeConfig& config, bool dark, ColorToken token) {
    const auto& overrides = dark ? config.dark_overrides : config.light_overrides;
    // Walking backwards lets a later entry win while earlier ones stay in the list: Border set to
    // neutral 300 and then to black gives black.
    for (auto entry = overrides.rbegin(); entry != overrides.rend(); ++entry) {
        if (entry->token == token) {
            return entry->ref;
        }
    }
    // The token's value is the row number, so it must be below kColorTokenCount.
    const TokenDefaults& defaults = kTokenDefaults[static_cast<std::size_t>(token)];
    return dark ? defaults.dark : defaults.light;
}

ui::Hsla resolve_color_ref(const ThemeConfig& config, ColorRef ref) {
    // White and black return before the role and shade are looked at, so those two fields have no
    // effect on them.
    switch (ref.kind) {
        case ColorRefKind::White:
            return ui::white();
        case ColorRefKind::Black:
            return ui::black();
        case ColorRefKind::Shade:
            break;
    }
    const auto role = static_cast<std::size_t>(ref.role);
    // The role becomes an array index below, and an enum can hold a value cast from outside its
    // list, such as 7.
    ui::expect(role < kPaletteRoleCount,
               "a ColorRef names palette role " + std::to_string(role) + "; only roles 0 to 6 exist");
    return config.palettes[role].shades[nearest_shade(ref.shade)];
}

ThemeColors resolve_colors(const ThemeConfig& config, bool dark) {
    std::array<ui::Hsla, kColorTokenCount> tokens;
    // Resolves the whole list up front, so a bad role in a Primary override stops the program even
    // when the monochrome flag would discard that colour.
    for (std::size_t i = 0; i < kColorTokenCount; ++i) {
        tokens[i] = resolve_color_ref(config, token_default(config, dark, static_cast<ColorToken>(i)));
    }
    auto token = [&](ColorToken t) { return tokens[static_cast<std::size_t>(t)]; };
    // Chosen after the overrides are applied, so the monochrome flag beats an override of Primary.
    const ui::Hsla primary =
        config.monochrome_primary ? (dark ? ui::white() : ui::black()) : token(ColorToken::Primary);

    ThemeColors colors;
    colors[static_cast<std::size_t>(ThemeColor::Tint)] = primary;
    colors[static_cast<std::size_t>(ThemeColor::Blue)] = fixed_hue("blue", dark);
    colors[static_cast<std::size_t>(ThemeColor::Violet)] = fixed_hue("violet", dark);
    colors[static_cast<std::size_t>(ThemeColor::Amber)] = fixed_hue("amber", dark);
    colors[static_cast<std::size_t>(ThemeColor::Rose)] = fixed_hue("rose", dark);
    colors[static_cast<std::size_t>(ThemeColor::Cyan)] = fixed_hue("cyan", dark);
    // The copy below uses one index for both enums. This ties down the two ends of the run; the
    // order between them has to be kept the same by hand.
    static_assert(static_cast<std::size_t>(ThemeColor::TextFaint) ==
                      static_cast<std::size_t>(ColorToken::TextFaint) &&
                  static_cast<std::size_t>(ThemeColor::BorderInverse) ==
                      static_cast<std::size_t>(ColorToken::BorderInverse));
    // Tokens text_faint … border_inverse take positions 6..20 in token order.
    for (std::size_t i = static_cast<std::size_t>(ColorToken::TextFaint); i < kColorTokenCount; ++i) {
        colors[i] = tokens[i];
    }
    // Set by name because the orders differ: Info comes before Warning among the tokens but last
    // among the theme colours. With six entries at the front and fifteen copied, these six
    // complete the 27.
    colors[static_cast<std::size_t>(ThemeColor::Primary)] = primary;
    colors[static_cast<std::size_t>(ThemeColor::Secondary)] = token(ColorToken::Secondary);
    colors[static_cast<std::size_t>(ThemeColor::Success)] = token(ColorToken::Success);
    colors[static_cast<std::size_t>(ThemeColor::Warning)] = token(ColorToken::Warning);
    colors[static_cast<std::size_t>(ThemeColor::Error)] = token(ColorToken::Error);
    colors[static_cast<std::size_t>(ThemeColor::Info)] = token(ColorToken::Info);
    return colors;
}

}  // namespace vemo_ui::theme
