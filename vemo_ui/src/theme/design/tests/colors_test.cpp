// Colour tokens: the built-in defaults, the per-mode override lists, shade resolution and the
// order of the 27 resolved colours.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "ui/testing/misuse_cases.hpp"
#include "vemo_ui/src/theme/design/colors.hpp"

namespace vemo_ui::theme {
namespace {

// Builds expected colours from the built-in palettes by exact shade number, so the expectations do
// not rely on the nearest-shade search under test. The palette name must be a built-in one,
// because the result is used without a check.
ui::Hsla shade(std::string_view palette, std::uint16_t number) {
    const auto found = palette_by_name(palette);
    for (std::size_t i = 0; i < kShadeNumbers.size(); ++i) {
        if (kShadeNumbers[i] == number) {
            return found->shades[i];
        }
    }
    // Reached when the number is not one of the eleven shades; the test is marked failed and goes
    // on with a default colour.
    ADD_FAILURE() << "no shade " << number;
    return {};
}

const ui::Hsla& at(const ThemeColors& colors, ThemeColor position) {
    return colors[static_cast<std::size_t>(position)];
}

TEST(TokenDefault, TheLastOverrideOfTheModeWins) {
    ThemeConfig config;
    // Two entries for the same token in the light list only, so the checks can tell apart the
    // order of entries, the mode and the token.
    config.light_overrides.push_back({ColorToken::Border, ColorRef::of(PaletteRole::Neutral, 300)});
    config.light_overrides.push_back({ColorToken::Border, ColorRef::black()});

    EXPECT_EQ(token_default(config, false, ColorToken::Border), ColorRef::black());
    // The dark list is empty, so the built-in reference still applies.
    EXPECT_EQ(token_default(config, true, ColorToken::Border), ColorRef::of(PaletteRole::Neutral, 800));
    EXPECT_EQ(token_default(config, false, ColorToken::BorderMuted), ColorRef::of(PaletteRole::Neutral, 200));

    // The same outcome once resolved to colours; the neutral role is slate by default.
    EXPECT_EQ(at(resolve_colors(config, false), ThemeColor::Border), ui::black());
    EXPECT_EQ(at(resolve_colors(config, true), ThemeColor::Border), shade("slate", 800));
}

TEST(TokenDefault, RolesTakeTheirOwnPaletteAndTheRestTheNeutralOne) {
    const ThemeConfig config;
    EXPECT_EQ(token_default(config, false, ColorToken::Info), ColorRef::of(PaletteRole::Info, 500));
    EXPECT_EQ(token_default(config, true, ColorToken::Error), ColorRef::of(PaletteRole::Error, 400));
    EXPECT_EQ(token_default(config, false, ColorToken::TextFaint), ColorRef::of(PaletteRole::Neutral, 400));
    // The strong and inverse tokens swap ends between modes: strong text and the inverse
    // background are white in dark mode, while text on an inverse background is white in light
    // mode.
    EXPECT_EQ(token_default(config, true, ColorToken::TextStrong), ColorRef::white());
    EXPECT_EQ(token_default(config, false, ColorToken::TextOnInverse), ColorRef::white());
    EXPECT_EQ(token_default(config, true, ColorToken::BackgroundInverse), ColorRef::white());
}

TEST(ResolveColors, TakesTheNearestShadeWithTiesToTheLower) {
    struct Case {
        std::uint16_t asked;
        std::uint16_t given;
    };
    // 450, 75, 925 and 150 lie exactly halfway and go down, while 549 and 551 sit on either side
    // of a midpoint. 0, 2000 and 65535, the largest value the type holds, end at the first or last
    // shade.
    const Case cases[] = {
        {450, 400}, {75, 50},   {925, 900}, {0, 50},    {2000, 950}, {65535, 950},
        {500, 500}, {549, 500}, {551, 600}, {125, 100}, {150, 100},  {951, 950},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked);
        ThemeConfig config;
        // Text is neutral by default, so pointing it at the secondary role also proves that the
        // override's role is used: the result must come from blue.
        config.light_overrides.push_back({ColorToken::Text, ColorRef::of(PaletteRole::Secondary, c.asked)});
        EXPECT_EQ(at(resolve_colors(config, false), ThemeColor::Text), shade("blue", c.given));
    }
}

TEST(ResolveColors, DefaultsInBothModes) {
    const ThemeConfig config;
    const ThemeColors light = resolve_colors(config, false);
    EXPECT_EQ(at(light, ThemeColor::Background), ui::white());
    EXPECT_EQ(at(light, ThemeColor::Primary), shade("green", 500));
    // With the monochrome flag off, the tint equals the primary colour.
    EXPECT_EQ(at(light, ThemeColor::Tint), shade("green", 500));
    EXPECT_EQ(at(light, ThemeColor::TextStrong), shade("slate", 900));
    // No default role uses violet, so this colour can only come from the fixed hues.
    EXPECT_EQ(at(light, ThemeColor::Violet), shade("violet", 500));

    const ThemeColors dark = resolve_colors(config, true);
    EXPECT_EQ(at(dark, ThemeColor::Background), shade("slate", 900));
    EXPECT_EQ(at(dark, ThemeColor::Primary), shade("green", 400));
    EXPECT_EQ(at(dark, ThemeColor::TextStrong), ui::white());
    EXPECT_EQ(at(dark, ThemeColor::Cyan), shade("cyan", 400));
}

TEST(ResolveColors, ComeInTheirPositionsWithInfoLast) {
    ThemeConfig config;
    // The default palettes give green to both Primary and Success, and blue to both Secondary and
    // Info, which would hide a mix-up between them. Here the seven roles get seven different
    // palettes.
    config.palette(PaletteRole::Primary) = *palette_by_name("pink");
    config.palette(PaletteRole::Secondary) = *palette_by_name("indigo");
    config.palette(PaletteRole::Success) = *palette_by_name("emerald");
    config.palette(PaletteRole::Info) = *palette_by_name("sky");
    config.palette(PaletteRole::Warning) = *palette_by_name("orange");
    config.palette(PaletteRole::Error) = *palette_by_name("rose");
    config.palette(PaletteRole::Neutral) = *palette_by_name("zinc");
    const ThemeColors colors = resolve_colors(config, false);
    // Ends the test on a wrong size, since the loop below indexes an array of 27.
    ASSERT_EQ(colors.size(), 27u);

    // Position 0 repeats the primary at 21. Positions 1 to 5 keep the built-in hues although the
    // roles have changed: blue stays blue while Secondary is indigo. The orange, rose and sky at
    // the end show Warning, Error, Info, which is not the token order.
    const ui::Hsla expected[27] = {
        shade("pink", 500),   shade("blue", 500), shade("violet", 500), shade("amber", 500),
        shade("rose", 500),   shade("cyan", 500), shade("zinc", 400),   shade("zinc", 500),
        shade("zinc", 600),   shade("zinc", 700), shade("zinc", 900),   ui::white(),
        ui::white(),          shade("zinc", 50),  shade("zinc", 100),   shade("zinc", 200),
        shade("zinc", 900),   shade("zinc", 200), shade("zinc", 200),   shade("zinc", 300),
        shade("zinc", 900),   shade("pink", 500), shade("indigo", 500), shade("emerald", 500),
        shade("orange", 500), shade("rose", 500), shade("sky", 500),
    };
    for (std::size_t i = 0; i < colors.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(colors[i], expected[i]);
    }
}

TEST(ResolveColors, MonochromePrimaryChangesPositionsZeroAndTwentyOneOnly) {
    ThemeConfig mono;
    mono.monochrome_primary = true;
    // Differs from the other configuration in the flag alone, so a difference at any other
    // position means the flag has leaked.
    const ThemeConfig plain;
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        const ThemeColors with = resolve_colors(mono, dark);
        const ThemeColors without = resolve_colors(plain, dark);
        const ui::Hsla expected = dark ? ui::white() : ui::black();
        for (std::size_t i = 0; i < with.size(); ++i) {
            SCOPED_TRACE(i);
            // Position 0 is the tint and 21 the primary, the two places that share one value in
            // resolve_colors.
            if (i == 0 || i == 21) {
                EXPECT_EQ(with[i], expected);
            } else {
                EXPECT_EQ(with[i], without[i]);
            }
        }
    }
}

TEST(ResolveColors, AReferenceToARoleThatDoesNotExistStops) {
    // PaletteRole has exactly the seven roles; a value forced past them is a broken contract.
    const ui::testing::MisuseCase cases[] = {
        {"role 7",
         [] {
             ThemeConfig config;
             config.light_overrides.push_back(
                 {ColorToken::Text, ColorRef{ColorRefKind::Shade, 500, static_cast<PaletteRole>(7)}});
             (void)resolve_colors(config, false);
         },
         "palette role 7; only roles 0 to 6 exist"},
    };
    ui::testing::expect_each_stops(cases);
}

}  // namespace
}  // namespace vemo_ui::theme
