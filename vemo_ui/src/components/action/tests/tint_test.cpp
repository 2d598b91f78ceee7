// The hover tint, the pressed look and the focus look of a rendered Button, on the manual clock.

#include "vemo_ui/src/components/action/tint.hpp"

#include <chrono>

#include <gtest/gtest.h>

#include "vemo_ui/src/components/action/tests/button_test_support.hpp"
#include "vemo_ui/src/components/motion/easing.hpp"

namespace vemo_ui::components::action {
namespace {

using namespace std::chrono_literals;
using testing::button;
using testing::ButtonWindow;

// Installs a copy of the current theme changed by `change`.
template <typename F>
void change_theme(ui::App& app, F change) {
    // The edit goes into a fresh copy and set_theme installs it afterwards, so the theme object in
    // use is never altered in place.
    auto changed = std::make_shared<theme::Theme>(*theme::theme(app));
    change(*changed);
    theme::set_theme(app, std::move(changed));
}

// One Tinted Primary button "b" in a window, with the colours its tint should show. `start` and
// `pair` come from running register_tint on a throwaway TintState, so the expectations follow the
// production nudge instead of repeating its arithmetic.
struct TintFixture {
    explicit TintFixture(std::uint8_t style = 1, bool transitions = true)
        : w([] {
              return ui::AnyElement(
                  button("b").with_variant(ButtonVariant::Tinted).with_color(ColorRole::Primary));
          }) {
        change_theme(w.app(), [&](theme::Theme& t) {
            t.interaction_style = style;
            if (!transitions) {
                t.transition_ms = 0;
            }
        });
        // Drawn again after the theme change, so that the painted quad and the colours computed
        // next come from the same theme.
        w.h.draw();
        colors = button_colors(w.theme(), ColorRole::Primary, ButtonVariant::Tinted);
        TintState probe;
        start = register_tint(probe, colors.background, colors.hover_background);
        // Reads slot 0, which register_tint fills only when the rest and hover colours are apart;
        // equal colours would leave zeros here.
        pair = {ui::to_hsla(probe.starts[0]), ui::to_hsla(probe.ends[0])};
    }
    ui::Hsla painted() { return w.row_quad("b")->background; }
    // The colour expected at fade value `t`: the start sent through its own pair. The result is
    // dereferenced unchecked because a start lies within tolerance of itself.
    ui::Hsla at(float t) {
        const ui::ColorRemap pairs[] = {pair};
        return *ui::remap_color(start, pairs, t);
    }
    ButtonWindow w;
    ButtonColors colors{};
    ui::Hsla start{};
    ui::ColorRemap pair{};
};

// Uses the control points of the tween in wrap_in_tint; the two must change together or the
// mid-fade expectations drift.
float curve(float x) {
    return motion::cubic_bezier(0, 0, 0.2f, 1, x);
}

TEST(ButtonTint, HoverFadesInAnimationFramesWithoutRendering) {
    TintFixture f;
    EXPECT_EQ(f.painted(), f.start);
    // Counted before the hover, so the last check covers the whole fade: one render in total,
    // however many frames were drawn.
    const int renders = f.w.renders();
    f.w.hover("b");
    EXPECT_EQ(f.w.renders(), renders + 1) << "the hover change renders once";
    testing::expect_color_near(f.painted(), f.start, "+0");
    EXPECT_TRUE(f.w.h.native().frame_requested());
    // Half of the 83 ms that style 1 takes, so linear progress is 0.5 and the fade value is
    // curve(0.5).
    f.w.advance(41'500us);
    testing::expect_color_near(f.painted(), f.at(curve(0.5f)), "+41.5 ms");
    f.w.advance(41'500us);
    testing::expect_color_near(f.painted(), f.colors.hover_background, "+83 ms");
    // One step past the end, after which the finished fade must have stopped asking for frames.
    f.w.advance(16ms);
    EXPECT_FALSE(f.w.h.native().frame_requested()) << "no frames once it rests";
    EXPECT_EQ(f.w.renders(), renders + 1) << "no render per frame";
}

TEST(ButtonTint, LeavingReversesFromTheShownValue) {
    TintFixture f;
    f.w.hover("b");
    f.w.advance(41'500us);
    const ui::Hsla shown = f.painted();
    f.w.leave();
    testing::expect_color_near(f.painted(), shown, "the reverse starts where it was");
    f.w.advance(41'500us);
    const ui::Rgba now = ui::to_rgba(f.painted());
    // Alpha tells the direction: it grows toward the hover colour, so a smaller alpha means the
    // tint is heading back to rest.
    EXPECT_LT(now.a, ui::to_rgba(shown).a);
    // 41.5 + 100 = 141.5 ms since leaving, well beyond the 83 ms fade.
    f.w.advance(100ms);
    testing::expect_color_near(f.painted(), f.start, "back at rest");
}

TEST(ButtonTint, StylesAndMotionChooseTheDuration) {
    {
        TintFixture f(0);  // the theme's transition_ms, 150 ms by default
        f.w.hover("b");
        f.w.advance(83ms);
        // 83 / 150 is about 0.55 of the way. A fade lasting 83 ms would already be finished at
        // this moment, so the check separates style 0 from style 1.
        const float t = curve(83.0f / 150.0f);
        testing::expect_color_near(f.painted(), f.at(t), "style 0 at 83 of 150 ms");
    }
    for (const std::uint8_t style : {std::uint8_t{2}, std::uint8_t{3}}) {
        TintFixture f(style);
        f.w.hover("b");
        // The clock is not advanced, so the full hover colour has to be there at once.
        testing::expect_color_near(f.painted(), f.colors.hover_background, "styles 2 and 3 jump");
    }
    // Style 1 fades in the tests above, so the jump here comes from transition_ms being 0.
    TintFixture off(1, false);
    off.w.hover("b");
    testing::expect_color_near(off.painted(), off.colors.hover_background, "motion off jumps");
}

TEST(ButtonPressed, ByInteractionStyle) {
    struct Case {
        std::uint8_t style;
        bool dark;
        ButtonVariant variant;
        float opacity;
    };
    // Only style 1 dims the whole button, to 0.79; the other styles keep opacity 1 and show the
    // press in the background colour alone.
    const Case cases[] = {
        {1, false, ButtonVariant::Tinted, 0.79f}, {0, false, ButtonVariant::Tinted, 1.0f},
        {2, false, ButtonVariant::Tinted, 1.0f},  {3, true, ButtonVariant::Tinted, 1.0f},
        {3, false, ButtonVariant::Plain, 1.0f},
    };
    for (const Case& c : cases) {
        ButtonWindow w([&] { return ui::AnyElement(button("b").with_variant(c.variant)); });
        change_theme(w.app(), [&](theme::Theme& t) {
            // Replaces the entire theme, so interaction_style has to be set after it or it would
            // be overwritten.
            t = theme::resolve_theme(theme::ThemeConfig{}, c.dark);
            t.interaction_style = c.style;
        });
        // Lays the button out under the new theme before center_of looks up where to press.
        w.h.draw();
        w.h.native().mouse_down(w.h.center_of("b"));
        w.h.draw();
        const theme::Theme& t = w.theme();
        const ButtonColors colors = button_colors(t, ColorRole::Primary, c.variant);
        if (c.variant == ButtonVariant::Plain) {
            EXPECT_FALSE(w.row_quad("b")) << "a transparent hover stays transparent: nothing is painted";
            // Leaves the button pressed, which cannot affect the next case because each one builds
            // its own window.
            continue;
        }
        const ui::Quad quad = *w.row_quad("b");
        EXPECT_EQ(quad.background, pressed_background(t, colors)) << static_cast<int>(c.style);
        EXPECT_FLOAT_EQ(w.world_opacity(quad), c.opacity) << static_cast<int>(c.style);
        if (c.style == 2) {
            EXPECT_EQ(quad.background, over(colors.hover_background, ui::black().opacity(0.12f)));
        }
        if (c.style == 3 && c.dark) {
            EXPECT_EQ(quad.background, over(colors.hover_background, ui::white().opacity(0.1f)));
        }
        w.h.native().mouse_up(w.h.center_of("b"));
        w.h.draw();
    }
}

TEST(ButtonFocus, TabShowsTheBorderAndRingAMousePressNeither) {
    ButtonWindow w([] {
        return ui::AnyElement(
            button("b").with_variant(ButtonVariant::Outlined).with_color(ColorRole::Neutral));
    });
    const theme::Theme& t = w.theme();
    const ButtonColors colors = button_colors(t, ColorRole::Neutral, ButtonVariant::Outlined);
    // Reads the scene afresh on every call, so it can be used before and after the focus change.
    // The ring is an outer shadow and the focus border an inset one, which is how the two are told
    // apart.
    const auto ring_and_border = [&] {
        bool ring = false;
        bool focus_border = false;
        for (const ui::Shadow& shadow : w.h.scene().shadows()) {
            ring = ring || (!shadow.inset && shadow.color == colors.ring);
            focus_border = focus_border || (shadow.inset && shadow.color == *colors.focus_border);
        }
        return std::pair{ring, focus_border};
    };
    w.h.click("b");
    EXPECT_EQ(ring_and_border(), (std::pair{false, false})) << "a mouse press";
    // Tab and then shift-tab bring focus to the button from the keyboard, in contrast to the click
    // before.
    w.h.native().keystrokes("tab");
    w.h.draw();
    w.h.native().keystrokes("shift-tab");
    w.h.draw();
    EXPECT_EQ(ring_and_border(), (std::pair{true, true})) << "keyboard focus";
    const ui::Bounds row = w.bounds("b");
    for (const ui::Shadow& shadow : w.h.scene().shadows()) {
        if (!shadow.inset && shadow.color == colors.ring) {
            // The ring reaches 3 px beyond both the left and right edges: a row 100 px wide has a
            // ring 106 px wide.
            EXPECT_EQ(shadow.bounds.size.width, row.size.width + 6) << "3 px on each side";
        }
    }
}

}  // namespace
}  // namespace vemo_ui::components::action
