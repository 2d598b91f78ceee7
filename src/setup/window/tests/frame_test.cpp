// The frame every screen shares: the title row and header by mode, the stepper by screen, and the
// content's entrance.

#include <gtest/gtest.h>

#include <algorithm>

#include "src/setup/window/setup_view.hpp"
#include "src/setup/window/tests/window_fixture.hpp"
#include "vemo_ui/src/theme/design/theme.hpp"

namespace kavrel::setup::testing {
namespace {

// The helpers read the accessibility tree and the last drawn scene, so a test must draw after a
// change before it asks for colours, bounds or opacity.
class FrameTest : public SetupWindowTest {
  protected:
    std::shared_ptr<const vemo_ui::theme::Theme> theme() { return vemo_ui::theme::theme(*app); }
    const ui::Scene& scene() { return native().last_scene(); }
    // The bounds of the node named `name`.
    ui::Bounds node_bounds(std::string_view name) {
        // The first node with the name wins, so the name asked for should be unique in the frame
        // or come first in the tree.
        for (const ui::AccessibilityNode& node : window().accessibility_tree().nodes()) {
            if (node.properties.name == name) {
                return node.bounds;
            }
        }
        // The failure is recorded without ending the test, and the empty bounds let the caller go
        // on to its own checks.
        ADD_FAILURE() << "no node named " << name;
        return {};
    }
    // The colour the glyphs inside `bounds` are drawn in.
    std::optional<ui::Hsla> text_color_in(ui::Bounds bounds) {
        // One glyph stands for the whole text. The key check skips sprites that aren't glyphs, and
        // no match gives an empty optional, which compares unequal to any expected colour.
        for (const ui::MonochromeSprite& sprite : scene().monochrome_sprites()) {
            if (std::holds_alternative<ui::GlyphSpriteKey>(sprite.key) &&
                bounds.contains(sprite.bounds.center())) {
                return sprite.color;
            }
        }
        return std::nullopt;
    }
    // The stepper's quads of one size (markers, dots, connectors), left to right.
    std::vector<ui::Quad> quads_sized(ui::Size size) {
        // The dereference requires a stepper on screen, so this is for modes with a bundle. Sizes
        // are matched exactly: 16 by 16 finds the markers, 12 by 1 the connectors and 6 by 6 the
        // dot. Sorting by x makes index `i` mean step `i` whatever order the quads were painted
        // in.
        const ui::Bounds stepper = *window().element_bounds("stepper");
        std::vector<ui::Quad> found;
        for (const ui::Quad& quad : scene().quads()) {
            if (quad.bounds.size == size && stepper.contains(quad.bounds.center())) {
                found.push_back(quad);
            }
        }
        std::ranges::sort(found, {}, [](const ui::Quad& q) { return q.bounds.origin.x; });
        return found;
    }
    // The opacity of the layer the heading's glyphs are drawn in.
    float heading_opacity() {
        // The entrance fades a layer and leaves the glyph's own colour alone, so the opacity is
        // looked up through the sprite's layer index.
        const ui::Bounds heading = *window().element_bounds("heading");
        for (const ui::MonochromeSprite& sprite : scene().monochrome_sprites()) {
            if (heading.contains(sprite.bounds.center())) {
                return scene().layers().at(sprite.layer).world_opacity;
            }
        }
        ADD_FAILURE() << "the heading drew nothing";
        return 0;
    }
    // Advancing the clock alone changes no scene; the draw samples the animation at the new time.
    void move_clock(int ms) {
        platform->advance_clock(std::chrono::milliseconds(ms));
        draw();
    }
};

// The Setup's four style bytes: only the third, the corner, reaches the frame; the window always
// takes pointer input and draws an opaque background.
TEST(FrameSettings, TheStyleBytesGiveOnlyTheCorner) {
    namespace window = vemo_ui::components::window;
    struct Case {
        std::array<std::uint8_t, 4> style;
        window::CornerStyle corner;
    };
    // The other three bytes vary between the cases to show that they have no effect. The 9 lies
    // above the highest corner style and must come back as Default.
    for (const Case& c :
         {Case{{1, 0, 0, 0}, window::CornerStyle::Default}, Case{{1, 0, 3, 0}, window::CornerStyle::Square},
          Case{{0, 1, 2, 1}, window::CornerStyle::RoundSmall},
          Case{{1, 1, 9, 1}, window::CornerStyle::Default}}) {
        const view::FrameSettings settings = view::frame_settings(c.style);
        EXPECT_EQ(settings.input_region, window::InputRegion::Window);
        EXPECT_EQ(settings.background, window::WindowBackground::Opaque);
        EXPECT_EQ(settings.corner, c.corner);
    }
}

TEST_F(FrameTest, WithoutABundleTheHeaderShowsTheProductAndNoStepper) {
    // Both modes lack a bundle and must look alike in the frame, though the Unusable one carries a
    // reason.
    for (LaunchMode mode : {LaunchMode(LaunchMode::Empty{}), LaunchMode(LaunchMode::Unusable{"gone"})}) {
        open(std::move(mode));
        EXPECT_TRUE(has_text("Kavrel"));
        EXPECT_TRUE(has_text("かれぶ"));
        EXPECT_FALSE(has_text("/"));
        EXPECT_EQ(dump().find("Version"), std::string::npos);
        EXPECT_FALSE(shows("stepper"));
        // The placeholder: a rounded square in the primary colour, in the title row and the header.
        for (const char* id : {"title-icon", "header-icon"}) {
            const auto bounds = window().element_bounds(id);
            ASSERT_TRUE(bounds) << id;
            // The quad must have exactly the icon's bounds, so another shape in the primary colour
            // can't satisfy the check.
            const bool filled = std::ranges::any_of(scene().quads(), [&](const ui::Quad& q) {
                return q.bounds == *bounds && q.background == theme()->primary();
            });
            EXPECT_TRUE(filled) << id;
        }
        EXPECT_EQ(window().element_bounds("header-icon")->size, (ui::Size{48, 48}));
        EXPECT_EQ(window().element_bounds("title-icon")->size, (ui::Size{18, 18}));
        // The window is closed and the close drawn before the next mode opens its own.
        window().close();
        draw();
    }
}

TEST_F(FrameTest, TheVersionLineNamesThePublisherWhenThereIsOne) {
    bundle::Manifest manifest = notes_manifest();
    open(install_mode(manifest));
    EXPECT_TRUE(has_text("Version 1.2.0 · Kavrel Labs"));
    EXPECT_TRUE(has_text("のーつ"));
    window().close();
    draw();

    // Both optional fields are cleared together: the header must then leave out the kana and the
    // separator while the name and role word stay.
    manifest.kana.reset();
    manifest.publisher.reset();
    open(install_mode(manifest));
    EXPECT_TRUE(has_text("Version 1.2.0"));
    EXPECT_EQ(dump().find("のーつ"), std::string::npos);
    EXPECT_TRUE(has_text("Notes"));
    EXPECT_TRUE(has_text("/"));
    EXPECT_TRUE(has_text("Setup"));
}

TEST_F(FrameTest, TheStepperFollowsTheScreen) {
    open(install_mode());
    const auto t = theme();
    struct Case {
        Screen screen;
        // Each marker: 'd' done (a check on primary), 'x' failed (a cross on error), 'c' current
        // (a primary ring), 'l' later (an empty ring).
        const char* markers;
        // How many connectors, counted from the left, are lit. It equals the current phase: 0 on
        // Ready, 1 on Working and Failed, 2 on Done.
        int primary_connectors;
    };
    for (const Case& c : {Case{Screen::Ready, "cll", 0}, Case{Screen::Working, "dcl", 1},
                          Case{Screen::Failed, "dxl", 1}, Case{Screen::Done, "ddd", 2}}) {
        SCOPED_TRACE(view::screen_id(c.screen));
        change([&](SetupState& s) { s.screen = c.screen; });
        // 300 ms outlasts the 240 ms entrance, so each screen is examined at rest.
        move_clock(300);
        const auto markers = quads_sized({16, 16});
        ASSERT_EQ(markers.size(), 3u);
        const std::array<const char*, 3> labels = {"Choose", "Install", "Done"};
        for (std::size_t i = 0; i < 3; ++i) {
            SCOPED_TRACE(labels[i]);
            const ui::Quad& m = markers[i];
            switch (c.markers[i]) {
                case 'd':
                    EXPECT_EQ(m.background, t->primary());
                    break;
                case 'x':
                    EXPECT_EQ(m.background, t->error());
                    break;
                case 'c':
                    EXPECT_TRUE(m.background.is_transparent());
                    EXPECT_EQ(m.border_color, t->primary());
                    break;
                default:
                    EXPECT_TRUE(m.background.is_transparent());
                    EXPECT_EQ(m.border_color, t->border_emphasis());
            }
            // Done, failed and current steps share the strong label colour; a later step alone is
            // faint.
            const bool lit = c.markers[i] != 'l';
            EXPECT_EQ(text_color_in(node_bounds(labels[i])), lit ? t->text_strong() : t->text_faint());
        }
        const auto connectors = quads_sized({12, 1});
        ASSERT_EQ(connectors.size(), 2u);
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(connectors[i].background,
                      i < c.primary_connectors ? t->primary().opacity(0.6f) : t->border_emphasis());
        }
        // The dot belongs to a current step that is neither done nor failed, so it appears on
        // Ready and Working. The third marker needs no test, because Done turns it into a check.
        EXPECT_EQ(quads_sized({6, 6}).size(), c.markers[0] == 'c' || c.markers[1] == 'c' ? 1u : 0u)
            << "the current phase's dot";
    }
}

TEST_F(FrameTest, TheUninstallersStepperConfirmsAndRemoves) {
    open(uninstall_mode(scratch.path() / "Notes"));
    EXPECT_TRUE(has_text("Confirm"));
    EXPECT_TRUE(has_text("Remove"));
    EXPECT_TRUE(has_text("Done"));
    EXPECT_TRUE(has_text("Uninstall"));
}

TEST_F(FrameTest, TheContentRisesIntoPlaceAtEachChangeOfScreen) {
    // Opens the window and draws without moving the clock, so the first check sees the entrance at
    // its very start, with the heading still fully transparent.
    auto open_at_rest = [&] {
        auto opened = open_window(*app, install_mode(), "cyan", system);
        ASSERT_TRUE(opened);
        handle = *opened;
        as_sdl_reports();
        draw();
    };
    open_at_rest();
    // The content's top padding of 1.5 rem is 24 px, which puts the resting heading at 154 px.
    const float resting_top = 40 + 90 + 24;  // the title bar, the header, the content's padding
    EXPECT_EQ(heading_opacity(), 0.0f);
    move_clock(120);
    // Half of the 240 ms has passed: 1 - (1 - 0.5)^5 = 1 - 1/32 = 0.96875.
    EXPECT_FLOAT_EQ(heading_opacity(), 0.96875f) << "ease-out quint at half time";
    // The remaining 1/32 of the way is 0.25 px, which corresponds to a rise of 8 px in all.
    EXPECT_FLOAT_EQ(window().element_bounds("heading")->origin.y, resting_top + 0.25f);
    // 320 ms in total, well past the end, so opacity and position must be exact.
    move_clock(200);
    EXPECT_EQ(heading_opacity(), 1.0f);
    EXPECT_FLOAT_EQ(window().element_bounds("heading")->origin.y, resting_top);

    // A redraw of the same screen does not play it again; a new screen does.
    change([](SetupState& s) { s.remove_data = !s.remove_data; });
    // Had the redraw restarted the entrance, 120 ms later the opacity would read 0.96875 again
    // instead of 1.
    move_clock(120);
    EXPECT_EQ(heading_opacity(), 1.0f);
    change([](SetupState& s) { s.screen = Screen::Working; });
    move_clock(120);
    EXPECT_FLOAT_EQ(heading_opacity(), 0.96875f);
    // Working's own entrance has to finish first; otherwise the progress check below could not
    // tell a replay from the tail of this one.
    move_clock(200);
    change([](SetupState& s) { s.progress = 0.5f; });
    move_clock(120);
    EXPECT_EQ(heading_opacity(), 1.0f) << "a progress message does not replay the entrance";
}

TEST_F(FrameTest, WithReducedMotionTheContentIsInPlaceAtOnce) {
    // Set before the window opens, so it already holds for the first frame. The clock is never
    // advanced here: the heading must be opaque and at its resting place in that frame.
    platform->set_prefers_reduced_motion(true);
    auto opened = open_window(*app, install_mode(), "cyan", system);
    ASSERT_TRUE(opened);
    handle = *opened;
    as_sdl_reports();
    draw();
    EXPECT_EQ(heading_opacity(), 1.0f);
    EXPECT_FLOAT_EQ(window().element_bounds("heading")->origin.y, 40 + 90 + 24);
}

TEST_F(FrameTest, ALongNameEndsInAnEllipsisAndPushesNothingOut) {
    bundle::Manifest manifest = notes_manifest();
    manifest.name = "Notes for Every Meeting, Lecture, Journey and Late-Night Idea You Ever Had";
    open(install_mode(manifest));
    // The whole name stays in the tree and the title.
    EXPECT_TRUE(has_text(manifest.name));
    EXPECT_EQ(native().title(), manifest.name + " Setup");
    const ui::Bounds stepper = *window().element_bounds("stepper");
    // 640 less the 32 px side padding is the header's inner right edge; the half pixel allows for
    // rounding.
    EXPECT_LE(stepper.origin.x + stepper.size.width, 640 - 32 + 0.5f)
        << "the stepper stays inside the header";
    const ui::Bounds minimize = *window().element_bounds("Minimize");
    // The two caption buttons take the last 92 px of the bar, so the first begins at 548.
    EXPECT_EQ(minimize.origin.x, 640 - 92) << "the caption buttons keep their place";
    const ui::Bounds setup_word = node_bounds("Setup");
    // The role word doesn't shrink, so this fails if the long name pushes it under the buttons.
    EXPECT_LE(setup_word.origin.x + setup_word.size.width, minimize.origin.x);
    // Both lines end in "…": fewer glyphs are drawn than the name has letters.
    std::size_t drawn = 0;
    // 130 px is the title bar's 40 plus the header's 90, the area where the name is drawn twice.
    // The count also takes in the role word, version line and stepper labels, so falling below two
    // full names means letters were really cut.
    for (const ui::MonochromeSprite& sprite : scene().monochrome_sprites()) {
        if (std::holds_alternative<ui::GlyphSpriteKey>(sprite.key) && sprite.bounds.origin.y < 130) {
            ++drawn;
        }
    }
    EXPECT_LT(drawn, 2 * manifest.name.size());
}

}  // namespace
}  // namespace kavrel::setup::testing
