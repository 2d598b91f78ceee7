// The built-in palette table: exact-name lookups and the sRGB to HSLA conversion.

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "vemo_ui/src/theme/design/palette.hpp"

namespace vemo_ui::theme {
namespace {

// Checks the built-in palettes by name lookup and by colour conversion. palette_by_name gives an
// optional palette whose shades were converted from 0xRRGGBB table entries by the same rule as
// srgb_to_hsla. Comparing a shade with srgb_to_hsla therefore proves only that the right row and
// position were read. The numeric cases in the last test are what pin the conversion itself.
TEST(PaletteByName, FindsOnlyTheExactName) {
    struct Case {
        std::string_view name;
        bool found;
    };
    // The explicit length of 4 keeps the NUL as part of the last name; built from the plain
    // literal, the view would stop at "red" and be found.
    const Case cases[] = {
        {"red", true},     {"Red", false},  // no case folding
        {" red", false},                    // no trimming
        {"red ", false},   {"", false},
        {"grey", false},  // the table spells it "gray"
        {"slat", false},  // no prefix matches
        {"slates", false}, {std::string_view("red\0", 4), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name));
        const auto palette = palette_by_name(c.name);
        // This must be fatal: the lines below dereference the optional.
        ASSERT_EQ(palette.has_value(), c.found);
        if (c.found) {
            EXPECT_EQ(palette->name, c.name);
        }
    }
}

TEST(PaletteByName, FindsEveryBuiltInPaletteUnderItsOwnName) {
    const auto names = palette_names();
    EXPECT_EQ(names.size(), 26u);
    EXPECT_EQ(names.front(), "red");
    EXPECT_EQ(names.back(), "olive");
    // The set drops duplicates, so 26 here means the names are distinct, which the plain count
    // cannot show.
    EXPECT_EQ(std::set<std::string_view>(names.begin(), names.end()).size(), 26u);
    for (std::string_view name : names) {
        SCOPED_TRACE(std::string(name));
        const auto palette = palette_by_name(name);
        ASSERT_TRUE(palette.has_value());
        EXPECT_EQ(palette->name, name);
        for (const ui::Hsla& shade : palette->shades) {
            EXPECT_EQ(shade.a, 1.0f);
            EXPECT_GE(shade.h, 0.0f);
            // Hue is a fraction of a turn with 1 excluded, because a full turn is the same hue as
            // 0.
            EXPECT_LT(shade.h, 1.0f);
        }
        // Shades run from light to dark.
        EXPECT_GT(palette->shades.front().l, palette->shades.back().l);
    }
}

TEST(PaletteByName, ConvertsTheTableRowInShadeOrder) {
    const auto green = palette_by_name("green");
    ASSERT_TRUE(green.has_value());
    // Index 0 is shade 50, indices 1 to 9 are shades 100 to 900, and index 10 is 950.
    EXPECT_EQ(green->shades[0], srgb_to_hsla(0xEFFDF5));   // 50
    EXPECT_EQ(green->shades[5], srgb_to_hsla(0x00C16A));   // 500
    EXPECT_EQ(green->shades[10], srgb_to_hsla(0x052E16));  // 950
    const auto slate = palette_by_name("slate");
    ASSERT_TRUE(slate.has_value());
    EXPECT_EQ(slate->shades[9], srgb_to_hsla(0x0F172B));  // 900
}

TEST(SrgbToHsla, GivesTheWorkedValues) {
    struct Case {
        const char* what;
        std::uint32_t rgb;
        float h, s, l;
    };
    // Red 500 has channels 251, 44 and 54, a spread of 207. Its hue is (44 - 54) / 207 / 6 =
    // -0.008052, and adding one turn gives 0.991948.
    const Case cases[] = {
        {"green 500", 0x00C16A, 0.424870f, 1.0f, 0.378431f},
        {"red 500 (the red branch wraps)", 0xFB2C36, 0.991948f, 0.962791f, 0.578431f},
        {"neutral 500 (a grey)", 0x737373, 0.0f, 0.0f, 0.450980f},
        {"pure yellow (red and green tie: red decides)", 0xFFFF00, 1.0f / 6.0f, 1.0f, 0.5f},
        {"blue 500 (blue is the maximum)", 0x2B7FFF, 0.600629f, 1.0f, 0.584314f},
        {"white", 0xFFFFFF, 0.0f, 0.0f, 1.0f},
        {"black", 0x000000, 0.0f, 0.0f, 0.0f},
        {"cyan (green and blue tie: green decides)", 0x00FFFF, 0.5f, 1.0f, 0.5f},
        {"magenta (red and blue tie: red decides)", 0xFF00FF, 5.0f / 6.0f, 1.0f, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ui::Hsla hsla = srgb_to_hsla(c.rgb);
        // The expected values are rounded to six decimals, hence the tolerance; alpha is exact.
        EXPECT_NEAR(hsla.h, c.h, 1e-6);
        EXPECT_NEAR(hsla.s, c.s, 1e-6);
        EXPECT_NEAR(hsla.l, c.l, 1e-6);
        EXPECT_EQ(hsla.a, 1.0f);
    }
}

}  // namespace
}  // namespace vemo_ui::theme
