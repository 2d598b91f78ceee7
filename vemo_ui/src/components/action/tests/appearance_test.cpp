/*
 * Checks the colour arithmetic behind buttons against literal expected values. Resolved light and
 * dark themes feed button_colors, whose results are compared with tables of multipliers and
 * tokens; some of those colours then feed the pressed-state checks, which vary the theme's
 * interaction style. The mixing and compositing tests use plain colours and cover out-of-range and
 * NaN inputs. The tint test carries one state object through its steps, so each count depends on
 * the calls before it.
 */
#include "vemo_ui/src/components/action/appearance.hpp"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "vemo_ui/src/components/action/tests/button_test_support.hpp"
#include "vemo_ui/src/components/action/tint.hpp"
#include "vemo_ui/src/theme/design/theme.hpp"

namespace vemo_ui::components::action {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Every (role, variant) row in both modes, written from the tables rather than from the code: a
// role row is C at a multiplier per field (none where the field is absent, -1 for text_on_inverse).
TEST(ButtonColors, EveryRowOfBothTablesInLightAndDark) {
    struct RoleRow {
        float background, text, hover_background, hover_text, border, focus_border;
    };
    // Both markers are negative, so they cannot be mistaken for a multiplier: those in the rows
    // below are 0 or more.
    constexpr float kNone = -2;
    constexpr float kOnInverse = -1;
    // The loop casts the row index to ButtonVariant, so the rows must stay in the enum's order.
    const RoleRow role_rows[kButtonVariantCount] = {
        {1, kOnInverse, 0.75f, kOnInverse, kNone, kNone},  // Filled
        {0, 1, 0.1f, 1, 0.5f, 1},                          // Outlined
        {0.1f, 1, 0.15f, 1, kNone, kNone},                 // Tinted
        {0.1f, 1, 0.15f, 1, 0.25f, 1},                     // TintedOutlined
        {0, 1, 0.1f, 1, kNone, kNone},                     // Transparent
        {0, 1, 0, 0.75f, kNone, kNone},                    // Plain
    };
    for (const bool dark : {false, true}) {
        const theme::Theme t = theme::resolve_theme(theme::ThemeConfig{}, dark);
        // Indexed by the ColorRole value. The empty third entry only holds Neutral's place; the
        // loop skips it because Neutral draws with several tokens and not with shades of one
        // colour.
        const ui::Hsla roles[] = {t.primary(), t.secondary(), {},      t.success(),
                                  t.warning(), t.error(),     t.info()};
        for (int r = 0; r < kColorRoleCount; ++r) {
            if (static_cast<ColorRole>(r) == ColorRole::Neutral) {
                continue;
            }
            const ui::Hsla c = roles[r];
            const auto value = [&](float f) { return f == kOnInverse ? t.text_on_inverse() : c.opacity(f); };
            const auto maybe = [&](float f) { return f == kNone ? std::optional<ui::Hsla>() : value(f); };
            for (int v = 0; v < kButtonVariantCount; ++v) {
                const RoleRow& row = role_rows[v];
                // ButtonColors starts with the two borders while RoleRow ends with them, so the
                // fields are reordered here. The last field, the role's colour at a quarter, is
                // the same for each variant.
                const ButtonColors expected{
                    maybe(row.border), maybe(row.focus_border),     value(row.background),
                    value(row.text),   value(row.hover_background), value(row.hover_text),
                    c.opacity(0.25f)};
                EXPECT_EQ(button_colors(t, static_cast<ColorRole>(r), static_cast<ButtonVariant>(v)),
                          expected)
                    << "role " << r << " variant " << v << (dark ? " dark" : " light");
            }
        }
        const ui::Hsla ring = t.border_inverse().opacity(0.25f);
        // Fields run border, focus border, background, text, hover background, hover text, ring.
        // Empty braces in the first two are absent borders, which differ from a border of alpha 0.
        const ButtonColors neutral[kButtonVariantCount] = {
            {{},
             {},
             t.background_inverse(),
             t.text_on_inverse(),
             t.background_inverse().opacity(0.9f),
             t.text_on_inverse(),
             ring},
            {t.border_emphasis(), t.border_inverse(), t.background(), t.text(), t.background_raised(),
             t.text(), ring},
            {{}, {}, t.background_raised(), t.text(), t.background_emphasis().opacity(0.75f), t.text(), ring},
            {t.border_emphasis(), t.border_inverse(), t.background_raised(), t.text(),
             t.background_emphasis().opacity(0.75f), t.text(), ring},
            {{}, {}, t.background_raised().opacity(0), t.text(), t.background_raised(), t.text(), ring},
            {{},
             {},
             t.background_raised().opacity(0),
             t.text_soft(),
             t.background_raised().opacity(0),
             t.text(),
             ring},
        };
        for (int v = 0; v < kButtonVariantCount; ++v) {
            EXPECT_EQ(button_colors(t, ColorRole::Neutral, static_cast<ButtonVariant>(v)), neutral[v])
                << "neutral variant " << v << (dark ? " dark" : " light");
        }
    }
}

TEST(MixHsla, ClampsTAndTreatsNaNAsZero) {
    const ui::Hsla red{0, 1, 0.5f, 1};
    const ui::Hsla blue{2.0f / 3, 1, 0.5f, 0.5f};
    struct Case {
        float t;
        ui::Hsla expected;
    };
    // The halfway case averages red, green, blue and alpha separately: alpha is (1 + 0.5) / 2 =
    // 0.75, and the colour channels are not weighted by it.
    const Case cases[] = {
        {0, red}, {1, blue}, {-1, red}, {2, blue}, {kNaN, red}, {0.5f, ui::to_hsla({0.5f, 0, 0.5f, 0.75f})},
    };
    for (const Case& c : cases) {
        testing::expect_color_near(mix_hsla(red, blue, c.t), c.expected, "mix", 1e-5f);
    }
    // Hue stays in [0, 1): a mix just below red wraps to the top of the circle.
    const ui::Hsla magenta_red = mix_hsla({0, 1, 0.5f, 1}, {5.0f / 6, 1, 0.5f, 1}, 0.01f);
    // One per cent of magenta adds about 0.01 of blue to red, which is a hue near 0.998 and not
    // one slightly below 0.
    EXPECT_GE(magenta_red.h, 0.9f);
    EXPECT_LT(magenta_red.h, 1.0f);
    // Lightness 0 and 1 come back without saturation.
    EXPECT_EQ(mix_hsla({0.3f, 1, 0, 1}, {0.6f, 1, 0, 1}, 0.5f).s, 0);
    EXPECT_EQ(mix_hsla({0.3f, 1, 1, 1}, {0.6f, 1, 1, 1}, 0.5f).s, 0);
}

TEST(Over, CompositesByTheTopsAlphaAndKeepsTheBasesAlpha) {
    const ui::Hsla base{0.25f, 0.5f, 0.5f, 0.6f};
    // A top with alpha 1 or more comes back as it is, even the 1.5; an alpha that is zero,
    // negative or NaN leaves the base.
    EXPECT_EQ(over(base, ui::black()), ui::black());
    EXPECT_EQ(over(base, {0, 0, 0, 1.5f}), (ui::Hsla{0, 0, 0, 1.5f}));
    EXPECT_EQ(over(base, {0.5f, 1, 0.5f, 0}), base);
    EXPECT_EQ(over(base, {0.5f, 1, 0.5f, -1}), base);
    EXPECT_EQ(over(base, {0.5f, 1, 0.5f, kNaN}), base);
    const ui::Hsla grey = over({0, 0, 1, 1}, ui::black().opacity(0.25f));
    testing::expect_color_near(grey, {0, 0, 0.75f, 1}, "white under a quarter of black");
    const ui::Hsla kept = over(base, ui::white().opacity(0.5f));
    EXPECT_FLOAT_EQ(kept.a, 0.6f);
}

TEST(PressedBackground, ByInteractionStyleAndMode) {
    theme::Theme t = theme::resolve_theme(theme::ThemeConfig{}, false);
    const ButtonColors colors = button_colors(t, ColorRole::Primary, ButtonVariant::Tinted);
    // The theme is changed in place from here on, so each expectation depends on the assignments
    // above it. Style 1 keeps the hover colour and lowers the opacity to 0.79; styles 2 and 3 lay
    // a thin layer over the hover colour.
    t.interaction_style = 1;
    EXPECT_EQ(pressed_background(t, colors), colors.hover_background);
    EXPECT_FLOAT_EQ(pressed_opacity(t), 0.79f);
    t.interaction_style = 0;
    EXPECT_FLOAT_EQ(pressed_opacity(t), 1.0f);
    t.interaction_style = 2;
    EXPECT_EQ(pressed_background(t, colors), over(colors.hover_background, ui::black().opacity(0.12f)));
    t.interaction_style = 3;
    EXPECT_EQ(pressed_background(t, colors), over(colors.hover_background, ui::black().opacity(0.1f)));
    // In dark mode the layer is white, at 0.1 for both styles; the 0.12 of style 2 applies in
    // light mode.
    t.dark = true;
    EXPECT_EQ(pressed_background(t, colors), over(colors.hover_background, ui::white().opacity(0.1f)));
    t.interaction_style = 2;
    EXPECT_EQ(pressed_background(t, colors), over(colors.hover_background, ui::white().opacity(0.1f)));
    // Plain's hover background has alpha 0. Compositing would keep that alpha but shift the colour
    // channels, so the exact comparison shows that no layer was applied.
    const ButtonColors plain = button_colors(t, ColorRole::Primary, ButtonVariant::Plain);
    EXPECT_EQ(pressed_background(t, plain), plain.hover_background) << "a transparent hover stays";
}

TEST(RegisterTint, TheFourRules) {
    const ui::Hsla green{0.4f, 0.6f, 0.4f, 1};
    TintState state;
    // Start and end are equal, so there is nothing to animate: the colour is returned unchanged
    // and no place is used.
    EXPECT_EQ(register_tint(state, green, green), green);
    EXPECT_EQ(state.count, 0);

    const ui::Hsla start = register_tint(state, green.opacity(0), green.opacity(0.1f));
    EXPECT_EQ(start, (ui::Hsla{green.h, green.s, green.l, 1.0f / 1024}));
    ASSERT_EQ(state.count, 1);
    EXPECT_FLOAT_EQ(state.starts[0].a, 1.0f / 1024);

    // The start alpha moves by 1/255, down from 0.5 but up from 1/255, where a step down would
    // reach zero.
    EXPECT_FLOAT_EQ(register_tint(state, green.opacity(0.5f), green).a, 0.5f - 1.0f / 255);
    EXPECT_FLOAT_EQ(register_tint(state, green.opacity(1.0f / 255), green).a, 2.0f / 255)
        << "a low alpha moves up";
    EXPECT_EQ(state.count, 3);

    // Within 0.5/255 of its end after the nudge: painted nudged, not recorded.
    const ui::Hsla near = register_tint(state, green.opacity(0.5f), green.opacity(0.5f - 1.2f / 255));
    // The nudged start is 0.2/255 away from its end, inside the limit, so the count stays at 3.
    EXPECT_FLOAT_EQ(near.a, 0.5f - 1.0f / 255);
    EXPECT_EQ(state.count, 3);

    // Takes the fourth place, which fills the state for the call that follows.
    register_tint(state, ui::white(), ui::black());
    EXPECT_EQ(state.count, 4);
    const ui::Hsla fifth = register_tint(state, green.opacity(0.8f), green);
    EXPECT_FLOAT_EQ(fifth.a, 0.8f - 1.0f / 255) << "still adjusted";
    EXPECT_EQ(state.count, 4) << "but not recorded";
}

}  // namespace
}  // namespace vemo_ui::components::action
