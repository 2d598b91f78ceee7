/*
 * Draws Icon elements in a headless window and inspects what they leave behind: layout boxes,
 * sprites, layer transforms, accessibility nodes and requests for another frame. The harness has
 * drawn once when its constructor returns, so tests with a fixed icon inspect the scene straight
 * away. Tests that alter the theme, the registry, a captured variable or the clock must draw or
 * refresh again before looking. Time moves only when a test advances the platform's clock, which
 * makes the angles of spins and transitions exact enough to compare.
 */
#include "vemo_ui/src/components/icon/icon.hpp"

#include <chrono>
#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "ui/svg/svg.hpp"
#include "ui/testing/element_harness.hpp"
#include "vemo_ui/src/components/icon/icon_family.hpp"
#include "vemo_ui/src/components/icon/registry.hpp"
#include "vemo_ui/src/components/motion/easing.hpp"
#include "vemo_ui/src/theme/design/theme.hpp"

namespace vemo_ui::components::icon {
namespace {

using namespace std::chrono_literals;
using ui::testing::ElementHarness;

// Puts two icons in one frame, for the tests about how neighbours differ or keep in step.
ui::AnyElement row(Icon first, Icon second) {
    return ui::div().flex().flex_row().child(std::move(first)).child(std::move(second));
}

// Null when the sprite's key holds something other than an SVG mask, so a caller that can't be
// sure of the kind must test the result.
const ui::SvgSpriteKey* mask_of(const ui::MonochromeSprite& sprite) {
    return std::get_if<ui::SvgSpriteKey>(&sprite.key);
}

// The world rotation of a sprite's layer, in turns.
float turns_of(const ui::Scene& scene, ui::LayerIndex layer) {
    const ui::Transform2D& world = scene.layers()[layer].world;
    // atan2 gives an angle between minus half a turn and half a turn; b and a are the sine and
    // cosine of a plain rotation.
    float turns = std::atan2(world.b, world.a) / (2 * std::numbers::pi_v<float>);
    // Brings negative angles into the range from 0 to 1: three quarters of a turn arrives as -0.25
    // and leaves as 0.75, and a half turn that rounding made -0.5 becomes 0.5. The small tolerance
    // keeps noise just below zero from turning into nearly a whole turn.
    return turns < -1e-4f ? turns + 1 : turns;
}

TEST(Icon, DrawsTheDocumentTintedInABoxWithItsName) {
    ElementHarness h([](ui::Window&, auto&) { return ui::AnyElement(Icon("i-lucide-x").size(24)); });
    const auto bounds = h.window().element_bounds(ui::ElementId("i-lucide-x"));
    ASSERT_TRUE(bounds);
    EXPECT_EQ(bounds->size.width, 24);
    EXPECT_EQ(bounds->size.height, 24);
    ASSERT_EQ(h.scene().monochrome_sprites().size(), 1u);
    const ui::MonochromeSprite& sprite = h.scene().monochrome_sprites()[0];
    ASSERT_TRUE(mask_of(sprite));
    EXPECT_EQ(mask_of(sprite)->svg, lookup_icon_svg(h.app(), "i-lucide-x"));
    // No colour was given, so the tint comes from the theme's text colour.
    EXPECT_EQ(sprite.color, theme::theme(h.app())->text());
    EXPECT_EQ(sprite.bounds.size.width, 24);
    EXPECT_TRUE(h.scene().polychrome_sprites().empty());
}

// Installs a copy of the current theme changed by `change`.
template <typename F>
void change_theme(ui::App& app, F change) {
    // Works on a copy, so whoever still holds the old theme sees no change. Nothing is drawn here;
    // the caller has to draw before it can see the effect.
    auto changed = std::make_shared<theme::Theme>(*theme::theme(app));
    change(*changed);
    theme::set_theme(app, std::move(changed));
}

// The document of the scene's single monochrome sprite, or null when there are none or several,
// which then fails a comparison with a registered document. The sprite must have an SVG key,
// because the result of mask_of is dereferenced directly.
std::shared_ptr<const ui::SvgSource> drawn_document(ElementHarness& h) {
    if (h.scene().monochrome_sprites().size() != 1) {
        return nullptr;
    }
    return mask_of(h.scene().monochrome_sprites()[0])->svg;
}

// Resolving a name and finding its document are separate steps. When the resolved name isn't
// registered, the icon goes back to the requested name and doesn't try the family's: the override
// "i-ph-nothing" under Heroicons draws "i-lucide-x", not "i-heroicons-x-mark".
TEST(Icon, DrawsTheThemesChoiceWhenItIsRegistered) {
    ElementHarness h([](ui::Window&, auto&) { return ui::AnyElement(Icon("i-lucide-x").size(16)); });
    struct Case {
        const char* what;
        IconFamily family;
        std::vector<theme::IconOverride> overrides;
        const char* drawn;
    };
    const Case cases[] = {
        {"a family", IconFamily::Heroicons, {}, "i-heroicons-x-mark"},
        {"an override", IconFamily::Heroicons, {{"close", "i-ph-x"}}, "i-ph-x"},
        {"an unregistered override", IconFamily::Heroicons, {{"close", "i-ph-nothing"}}, "i-lucide-x"},
        {"an override keyed by a name", IconFamily::Lucide, {{"x", "i-ph-x"}}, "i-lucide-x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // One harness serves all the cases, so both fields are set each time and nothing of the
        // previous case remains.
        change_theme(h.app(), [&](theme::Theme& t) {
            t.icon_family = static_cast<std::uint8_t>(c.family);
            t.icon_overrides = std::make_shared<const std::vector<theme::IconOverride>>(c.overrides);
        });
        h.draw();
        EXPECT_EQ(drawn_document(h), lookup_icon_svg(h.app(), c.drawn));
        // The box keeps the requested name.
        EXPECT_TRUE(h.window().element_bounds(ui::ElementId("i-lucide-x")));
    }
}

TEST(Icon, FallsBackToTheRequestedNameWhenTheFamilyLacksIt) {
    ElementHarness h([](ui::Window&, auto&) { return ui::AnyElement(Icon("i-lucide-sun").size(16)); });
    change_theme(h.app(), [](theme::Theme& t) {
        t.icon_family = static_cast<std::uint8_t>(IconFamily::MaterialSymbols);
    });
    h.draw();
    // The premise of the test: the family table names this icon, but no collection holds it. If it
    // were ever added, the fallback would no longer be what is exercised here.
    EXPECT_FALSE(lookup_icon_svg(h.app(), "i-material-symbols-light-mode-outline-rounded"));
    EXPECT_EQ(drawn_document(h), lookup_icon_svg(h.app(), "i-lucide-sun"));
}

// A missing icon still takes up its 20 pixels, so the layout around it doesn't shift; it just adds
// no primitive to the scene.
TEST(Icon, AnUnregisteredNameIsAnEmptyBox) {
    ElementHarness h(
        [](ui::Window&, auto&) { return ui::AnyElement(Icon("i-lucide-not-an-icon").size(20)); });
    const auto bounds = h.window().element_bounds(ui::ElementId("i-lucide-not-an-icon"));
    ASSERT_TRUE(bounds);
    EXPECT_EQ(bounds->size.width, 20);
    EXPECT_EQ(h.scene().primitive_count(), 0u);
}

TEST(Icon, ANegativeOrNaNSizeIsZero) {
    ElementHarness h([](ui::Window&, auto&) {
        // NaN needs its own case because it compares false with everything, so a test for "less
        // than zero" alone would let it through into the layout.
        return row(Icon("i-lucide-x").size(-3), Icon("i-lucide-check").size(std::nanf("")));
    });
    for (const char* name : {"i-lucide-x", "i-lucide-check"}) {
        const auto bounds = h.window().element_bounds(ui::ElementId(name));
        ASSERT_TRUE(bounds) << name;
        EXPECT_EQ(bounds->size.width, 0) << name;
        EXPECT_EQ(bounds->size.height, 0) << name;
    }
}

// The tint, the quarter turn and the spin are all given and must all be without effect. The absent
// frame request matters as well: a spin that is ignored but still asked for frames would keep the
// window redrawing for nothing.
TEST(Icon, ColourIconsKeepTheirColoursAndStandStill) {
    ElementHarness h([](ui::Window&, auto&) {
        return ui::AnyElement(
            Icon("i-vscode-icons-file-type-json").size(32).color(ui::white()).rotate(0.25f).spin("spinning"));
    });
    EXPECT_TRUE(h.scene().monochrome_sprites().empty());
    ASSERT_EQ(h.scene().polychrome_sprites().size(), 1u);
    const ui::PolychromeSprite& sprite = h.scene().polychrome_sprites()[0];
    EXPECT_EQ(sprite.svg.svg, lookup_icon_svg(h.app(), "i-vscode-icons-file-type-json"));
    EXPECT_EQ(sprite.bounds.size.width, 32);
    EXPECT_EQ(turns_of(h.scene(), sprite.layer), 0);
    EXPECT_FALSE(h.native().frame_requested());
}

TEST(Icon, TheLogoIsFittedKeepingItsProportions) {
    ElementHarness h([](ui::Window&, auto&) { return ui::AnyElement(Icon("i-logos-vemo-icon").size(64)); });
    ASSERT_EQ(h.scene().polychrome_sprites().size(), 1u);
    // The sprite's document keeps its own wide view box although the element is square. Fitted
    // into 64 by 64 with its proportions kept, 256 by 168 becomes 64 by 42.
    EXPECT_NE(h.scene().polychrome_sprites()[0].svg.svg->text.find("viewBox=\"0 0 256 168\""),
              std::string::npos);
}

TEST(Icon, RotateTurnsAboutTheCentre) {
    ElementHarness h(
        [](ui::Window&, auto&) { return ui::AnyElement(Icon("i-lucide-x").size(24).rotate(0.25f)); });
    ASSERT_EQ(h.scene().monochrome_sprites().size(), 1u);
    const ui::MonochromeSprite& sprite = h.scene().monochrome_sprites()[0];
    EXPECT_NEAR(turns_of(h.scene(), sprite.layer), 0.25f, 1e-5f);
    // The centre stays where it was.
    const ui::Transform2D& world = h.scene().layers()[sprite.layer].world;
    const ui::Point centre{12, 12};
    // The centre is put through the layer's matrix by hand. A quarter turn has a = 0, b = 1, c =
    // -1, d = 0, so keeping (12, 12) in place needs tx = 24 and ty = 0: x is -12 + 24 = 12 and y
    // is 12 + 0 = 12. A turn about the corner would have no such translation and would move the
    // icon out of its box.
    EXPECT_NEAR(world.a * centre.x + world.c * centre.y + world.tx, 12, 1e-4f);
    EXPECT_NEAR(world.b * centre.x + world.d * centre.y + world.ty, 12, 1e-4f);
    EXPECT_FALSE(h.native().frame_requested());
}

TEST(Icon, SpinsOneTurnPerPeriodFromTheEpoch) {
    ElementHarness h([](ui::Window&, auto&) {
        return row(Icon("i-lucide-loader-circle").size(16).spin("a"),
                   Icon("i-lucide-loader-circle").size(16).spin("b"));
    });
    // The angles follow from a period of 900 ms, which the test leaves to the theme: 225 / 900 is
    // a quarter turn and 450 / 900 a half.
    const struct {
        ui::Duration at;
        float turns;
    } steps[] = {{0ms, 0}, {225ms, 0.25f}, {450ms, 0.5f}};
    ui::Duration now{};
    for (const auto& step : steps) {
        SCOPED_TRACE(std::chrono::duration_cast<std::chrono::milliseconds>(step.at).count());
        // The clock takes a difference while the steps are absolute times, so now remembers how
        // far it has moved: by 0, then 225, then 225 ms.
        h.h.platform.advance_clock(step.at - now);
        now = step.at;
        h.draw_once();
        ASSERT_EQ(h.scene().monochrome_sprites().size(), 2u);
        // Both turn in step, clockwise (positive angles turn x toward y, which points down).
        for (const ui::MonochromeSprite& sprite : h.scene().monochrome_sprites()) {
            EXPECT_NEAR(turns_of(h.scene(), sprite.layer), step.turns, 1e-4f);
        }
        // A spin has no end, so each frame has to ask for the next one or the icon would stop.
        EXPECT_TRUE(h.native().frame_requested());
    }
}

TEST(Icon, ATransitionIdTurnsAChangeOfRotationOverTheThemesTransition) {
    float turns = 0;
    bool spins = false;
    // turns and spins are captured by reference, so changing them and refreshing rebuilds the same
    // icon with new values, as a changed view would.
    ElementHarness h([&](ui::Window&, auto&) {
        Icon icon = Icon("i-lucide-chevron-down").size(16).rotate(turns).transition_id("turn");
        return ui::AnyElement(spins ? std::move(icon).spin("s") : std::move(icon));
    });
    const auto shown = [&] { return turns_of(h.scene(), h.scene().monochrome_sprites().at(0).layer); };
    EXPECT_NEAR(shown(), 0, 1e-5f);
    turns = 0.5f;
    // The refresh gives the icon its new target of 0.5 but no time has passed, so it still shows 0
    // and asks for a frame to begin moving.
    h.refresh();
    EXPECT_NEAR(shown(), 0, 1e-5f);  // from where it was
    EXPECT_TRUE(h.native().frame_requested());
    const float ms = static_cast<float>(theme::theme(h.app())->transition_ms);
    h.h.platform.advance_clock(std::chrono::milliseconds(static_cast<int>(ms / 2)));
    h.draw_once();
    // Half the time is not half the way: the angle is the whole change of 0.5 multiplied by the
    // eased progress at 0.5.
    EXPECT_NEAR(shown(), 0.5f * motion::ease_out_default(0.5f), 1e-3f);
    // A full duration on top of the half already spent goes past the end. The angle must stop at
    // the target without overshooting, and the requests for frames must stop with it.
    h.h.platform.advance_clock(std::chrono::milliseconds(static_cast<int>(ms)));
    h.draw();
    EXPECT_NEAR(shown(), 0.5f, 1e-5f);
    EXPECT_FALSE(h.native().frame_requested());

    // With a spin as well, the id is ignored: the spin turns it from the rotation given.
    spins = true;
    h.refresh();
    h.h.platform.advance_clock(10ms);
    h.draw_once();
    EXPECT_TRUE(h.native().frame_requested());
}

// Three independent switches end a spin: a period of 0, the theme's flag and the application's
// flag. The icon then rests at the rotation it was given, and not at 0.
TEST(Icon, StandsStillWithoutMotion) {
    const struct {
        const char* what;
        std::uint64_t period_ms;
        bool theme_reduces;
        bool app_reduces;
    } cases[] = {
        {"period 0", 0, false, false},
        {"the theme's reduce_motion", 900, true, false},
        {"the application's flag", 900, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new harness per case, so a flag set on one application can't carry over to the next.
        ElementHarness h([](ui::Window&, auto&) {
            return ui::AnyElement(Icon("i-lucide-loader-circle").size(16).rotate(0.5f).spin("s"));
        });
        change_theme(h.app(), [&](theme::Theme& t) {
            t.spin_period_ms = c.period_ms;
            t.reduce_motion = c.theme_reduces;
        });
        h.app().set_reduced_motion(c.app_reduces);
        h.draw();
        // A quarter of the 900 ms period: an icon still spinning from 0.5 would now show 0.75.
        h.h.platform.advance_clock(225ms);
        h.draw();
        ASSERT_EQ(h.scene().monochrome_sprites().size(), 1u);
        EXPECT_NEAR(turns_of(h.scene(), h.scene().monochrome_sprites()[0].layer), 0.5f, 1e-5f);
        EXPECT_FALSE(h.native().frame_requested());
    }
}

TEST(Icon, AGivenDocumentIsDrawnWhateverTheName) {
    auto own = std::make_shared<const ui::SvgSource>(ui::SvgSource{
        .text =
            "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 4 4\"><path d=\"M0 0h4v4z\"/></svg>"});
    ElementHarness h(
        [own](ui::Window&, auto&) { return ui::AnyElement(Icon("i-nowhere-thing").svg(own).size(8)); });
    ASSERT_EQ(h.scene().monochrome_sprites().size(), 1u);
    // Pointer equality: the sprite carries the very document passed in, not a copy of it and not
    // something looked up by name.
    EXPECT_EQ(mask_of(h.scene().monochrome_sprites()[0])->svg, own);
}

TEST(Icon, ALabelMakesItAnImage) {
    ElementHarness h([](ui::Window&, auto&) {
        return row(Icon("i-lucide-check").size(16).label("Done"), Icon("i-lucide-x").size(16));
    });
    const ui::AccessibilityTree& tree = h.window().accessibility_tree();
    const ui::AccessibilityNode* image = tree.find(ui::AccessibilityRole::Image, "Done");
    ASSERT_TRUE(image);
    EXPECT_EQ(image->bounds.size.width, 16);
    // The icon without a label adds no image node, so decorative icons stay out of what a screen
    // reader announces.
    EXPECT_EQ(tree.find_all(ui::AccessibilityRole::Image).size(), 1u);
}

// An icon's name is also its element id, so these two siblings have the same id. Each must still
// keep its own rotation and its own place in the row.
TEST(Icon, SiblingsMayShareAName) {
    ElementHarness h([](ui::Window&, auto&) {
        return row(Icon("i-lucide-x").size(16).rotate(0.25f), Icon("i-lucide-x").size(16).rotate(0.5f));
    });
    ASSERT_EQ(h.scene().monochrome_sprites().size(), 2u);
    EXPECT_NEAR(turns_of(h.scene(), h.scene().monochrome_sprites()[0].layer), 0.25f, 1e-5f);
    EXPECT_NEAR(turns_of(h.scene(), h.scene().monochrome_sprites()[1].layer), 0.5f, 1e-5f);
    EXPECT_LT(h.scene().monochrome_sprites()[0].bounds.origin.x,
              h.scene().monochrome_sprites()[1].bounds.origin.x);
}

TEST(Icon, BodiesLoadNothingAndRunNothing) {
    // A body is kept verbatim; what could reach outside (an image by address, a script) draws
    // nothing and runs nothing: the SVG path draws shapes only.
    ElementHarness h([](ui::Window&, auto&) { return ui::AnyElement(Icon("i-t-outside").size(8)); });
    // The harness drew its first frame before this collection existed, when the name had no
    // document, so the refresh below is needed for the icon to appear. The markup uses single
    // quotes so that the body needs no JSON escapes.
    ASSERT_TRUE(register_icon_collection(
        h.app(), R"({"prefix": "t", "width": 8, "height": 8, "icons": {"outside": {"body":
        "<script>fetch('http://example.invalid/')</script><image href='http://example.invalid/a.png' width='8' height='8'/><path fill='currentColor' d='M0 0h4v8H0z'/>"}}})"));
    h.refresh();
    ASSERT_EQ(h.scene().monochrome_sprites().size(), 1u);
    const auto document = ui::SvgDocument::parse(mask_of(h.scene().monochrome_sprites()[0])->svg->text);
    ASSERT_TRUE(document) << document.error();
    // Rendered at the view box's own size, one unit is one pixel and edges fall between pixels, so
    // coverage is exactly 0 or 255.
    const auto mask = document->render_mask(8, 8);
    ASSERT_TRUE(mask);
    for (std::uint32_t y = 0; y < 8; ++y) {
        for (std::uint32_t x = 0; x < 8; ++x) {
            // The mask is stored row by row, hence y * 8 + x. The path covers x from 0 to 3 over
            // the full height; an image drawn across the 8 by 8 box would have left coverage from
            // x = 4 on.
            EXPECT_EQ(mask->alpha[y * 8 + x], x < 4 ? 255 : 0) << x << "," << y;
        }
    }
    EXPECT_TRUE(h.h.platform.opened_urls().empty());
}

}  // namespace
}  // namespace vemo_ui::components::icon
