// The element tree as a frame draws it: divs, text, images and svgs in the scene; views inside the
// tree; per-element state; the render state that reactive code reads.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <span>
#include <string>
#include <vector>

#include "ui/testing/element_harness.hpp"

namespace ui {
namespace {

using testing::ElementHarness;
using testing::TreeView;

// The background and the border share one quad here, so the scene holds two primitives, with the
// shadow first because the box must cover it. The shadow's bounds come from the box at (10, 0): x
// is 10 - 1 = 9, y is 0 + 4 - 1 = 3, and each side is 100 + 2 = 102.
TEST(Element, ADivPaintsItsShadowsThenItsBackgroundAndBorder) {
    ElementHarness t([](Window&, App&) -> AnyElement {
        return div()
            .size(px(100))
            .m_l(px(10))
            .bg(rgb(0x336699))
            .border(2)
            .border_color(black())
            .rounded(8)
            .shadow({BoxShadow{black().opacity(0.5f), {0, 4}, 6, 1}});
    });
    // The harness draws a first frame while it is constructed, so the scene can be read at once,
    // without a call to draw.
    const Scene& scene = t.scene();
    ASSERT_EQ(scene.paint_order().size(), 2u);
    EXPECT_EQ(scene.paint_order()[0].kind, PrimitiveKind::Shadow);
    EXPECT_EQ(scene.paint_order()[1].kind, PrimitiveKind::Quad);
    const Quad& quad = scene.quads()[0];
    EXPECT_EQ(quad.bounds, (Bounds{{10, 0}, {100, 100}}));
    EXPECT_EQ(quad.background, rgb(0x336699));
    EXPECT_EQ(quad.border_widths, Edges::all(2));
    EXPECT_EQ(quad.corner_radii, Corners::all(8));
    const Shadow& shadow = scene.shadows()[0];
    EXPECT_EQ(shadow.bounds, (Bounds{{9, 3}, {102, 102}}));  // moved by the offset, grown by the spread
    EXPECT_EQ(shadow.blur_radius, 6);
    // A shadow also carries the unmoved, ungrown box it belongs to, apart from its own bounds.
    EXPECT_EQ(shadow.element_bounds, quad.bounds);
}

// An opaque fill over an inset ring or a border would hide them (an outlined button with no edge).
TEST(Element, InsetShadowsPaintOverTheBackgroundAndTheBorderOverThem) {
    // The list mixes an inset, an outer and another inset shadow on purpose: painting them in list
    // order would put the first ring under the background.
    ElementHarness t([](Window&, App&) -> AnyElement {
        return div()
            .size(px(40))
            .bg(white())
            .border(1)
            .border_color(rgb(0xced4da))
            .shadow({BoxShadow{black(), {0, 0}, 0, 1, true}, BoxShadow{black().opacity(0.2f), {0, 2}, 4, 0},
                     BoxShadow{rgb(0x228be6), {0, 0}, 0, 2, true}});
    });
    const Scene& scene = t.scene();
    const std::vector<PrimitiveRef>& order = scene.paint_order();
    ASSERT_EQ(order.size(), 5u);
    // The outer shadow comes first, then the background, then the two insets, then the border. An
    // inset shadow thus splits the box into two quads, where a box with outer shadows alone needs
    // one.
    const std::array expected{PrimitiveKind::Shadow, PrimitiveKind::Quad, PrimitiveKind::Shadow,
                              PrimitiveKind::Shadow, PrimitiveKind::Quad};
    for (std::size_t i = 0; i < order.size(); ++i) {
        EXPECT_EQ(order[i].kind, expected[i]) << i;
    }
    ASSERT_EQ(scene.shadows().size(), 3u);
    EXPECT_FALSE(scene.shadows()[0].inset);
    EXPECT_EQ(scene.shadows()[1].color, black());  // the insets keep their own order
    EXPECT_EQ(scene.shadows()[2].color, rgb(0x228be6));
    ASSERT_EQ(scene.quads().size(), 2u);
    EXPECT_EQ(scene.quads()[0].background, white());
    // Each half of the split box leaves out what the other paints: the first quad has no border
    // widths and the second no fill, so the border quad cannot cover the rings beneath it.
    EXPECT_TRUE(scene.quads()[0].border_widths.is_zero());
    EXPECT_TRUE(scene.quads()[1].background.is_transparent());
    EXPECT_EQ(scene.quads()[1].border_widths, Edges::all(1));
    EXPECT_EQ(scene.quads()[1].border_color, rgb(0xced4da));
}

// A centred box lands on a half pixel; a parent that snaps its children puts it, and what it
// holds, on whole device pixels at every scale.
TEST(Element, AParentThatSnapsItsChildrenPlacesThemOnWholeDevicePixels) {
    // Centring 40 in 101 leaves (101 - 40) / 2 = 30.5 on each side. That is 30.5 device pixels at
    // scale 1 and 45.75 at scale 1.5, so neither scale lands on a whole pixel unless the parent
    // snaps.
    for (const bool snaps : {false, true}) {
        for (const float scale : {1.0f, 1.5f}) {
            SCOPED_TRACE(std::to_string(scale) + (snaps ? " snapping" : ""));
            ElementHarness t([snaps](Window&, App&) -> AnyElement {
                Div centring = div().size(px(101)).flex().items_center().justify_center();
                if (snaps) {
                    centring.snap_children_to_pixels();
                }
                return std::move(centring).child(
                    div().id("panel").size(px(40)).child(div().id("inner").m_t(px(3)).size(px(2))));
            });
            // The scale changes after the first frame was drawn, so the tree has to be drawn again
            // before its bounds are read.
            t.native().set_scale_factor(scale);
            t.draw();
            const Bounds panel = *t.window().element_bounds(ElementId("panel"));
            const Bounds inner = *t.window().element_bounds(ElementId("inner"));
            const float device = panel.origin.x * scale;
            // Comparing with `snaps` checks both directions: without snapping the position must be
            // fractional, which proves that the layout really needs the snap.
            EXPECT_EQ(device == std::round(device), snaps) << device;
            EXPECT_EQ(panel.origin.y * scale == std::round(panel.origin.y * scale), snaps);
            EXPECT_NEAR(inner.origin.y - panel.origin.y, 3, 1e-4f);  // everything inside moves with it
            // The tolerance of half a pixel admits either neighbour of 30.5 at scale 1 and rules
            // out a panel moved further than rounding explains.
            EXPECT_NEAR(panel.origin.x, 30.5f, 0.5f);
        }
    }
}

// The clip is the box less its border: 50 - 2 * 5 = 40 on each side, starting at (5, 5). The
// child's quad keeps its full 200 px width, since clipping is recorded beside the bounds and does
// not shorten them. `flex_shrink_0` stops layout from narrowing the child, which would leave
// nothing to clip.
TEST(Element, ChildrenAreClippedToThePaddingBoxWhenTheOverflowIsHidden) {
    ElementHarness t([](Window&, App&) -> AnyElement {
        return div().size(px(50)).border(5).overflow_hidden().child(
            div().w(px(200)).h(px(10)).flex_shrink_0().bg(white()));
    });
    // Children paint after their parent, so the last quad is the child's.
    const Quad& inner = t.scene().quads().back();
    EXPECT_EQ(inner.bounds, (Bounds{{5, 5}, {200, 10}}));
    EXPECT_EQ(inner.clip.bounds, (Bounds{{5, 5}, {40, 40}}));
}

// The opacity belongs to the layer, and both the element's own fill and its child's go into that
// layer. The 0.25 therefore applies to the finished group, and the white does not show through the
// black child as it would if each quad were faded by itself.
TEST(Element, OpacityBelowOnePutsTheElementInALayer) {
    ElementHarness t([](Window&, App&) -> AnyElement {
        return div().size(px(20)).opacity(0.25f).bg(white()).child(div().size(px(5)).bg(black()));
    });
    const Scene& scene = t.scene();
    ASSERT_EQ(scene.layers().size(), 2u);
    EXPECT_FLOAT_EQ(scene.layers()[1].world_opacity, 0.25f);
    for (const Quad& quad : scene.quads()) {
        EXPECT_EQ(quad.layer, 1u);
    }
}

// The text element sets no style of its own; size, colour and line height all reach it from the
// div.
TEST(Element, TextLaysOutWithTheTestMetricsAndInheritsItsStyle) {
    // FixedTextSystem: each character 0.5 em wide; ascent 0.8 em, descent 0.2 em.
    ElementHarness t([](Window&, App&) -> AnyElement {
        return div()
            .flex_col()
            .text_size(px(20))
            .text_color(rgb(0xFF0000))
            .line_height(LineHeight::pixels(30))
            .child(text("ab c"));
    });
    const auto& sprites = t.scene().monochrome_sprites();
    ASSERT_EQ(sprites.size(), 3u);  // the space has no pixels
    const auto& first = std::get<GlyphSpriteKey>(sprites[0].key);
    EXPECT_EQ(first.glyph_id, static_cast<std::uint32_t>('a'));
    EXPECT_EQ(first.font_size, 20);
    // Baseline: half the leading (30 - 20) / 2 plus the ascent 16; raster bounds start 16 above it.
    EXPECT_EQ(sprites[0].bounds, (Bounds{{0, 5}, {10, 20}}));
    // The space paints no sprite but still advances the pen by 10, so 'c', the fourth character,
    // starts at 30.
    EXPECT_EQ(sprites[2].bounds.origin.x, 30);
    EXPECT_EQ(sprites[0].color, rgb(0xFF0000));
}

// The text has 13 characters, two of them spaces, so every wrapped case paints 11 glyphs however
// the lines fall. At 25 px each word is wider than the line (30 or 50) and still stays whole,
// because lines break only after white space.
TEST(Element, TextWrapsAfterWhiteSpaceAndTruncatesWithAnEllipsis) {
    struct Case {
        const char* name;
        bool truncate;
        float width;
        // The glyph that opens each line, top to bottom; its length is the number of lines
        // expected.
        std::vector<std::uint32_t> first_glyphs_of_lines;
        // Painted glyphs over all lines; spaces are not counted, and the ellipsis is.
        std::size_t glyphs;
    };
    // 10 px per character at 20 px.
    const Case cases[] = {
        {"wraps", false, 65, {'o', 't', 't'}, 11},  // "one two" is 70: "one " | "two " | "three"
        {"wraps two words", false, 75, {'o', 't'}, 11},
        {"a word wider than the line stands alone", false, 25, {'o', 't', 't'}, 11},
        {"fits", false, 200, {'o'}, 11},
        {"truncates", true, 65, {'o'}, 5},  // "one t…" is 60 (the space has no pixels)
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ElementHarness t([&](Window&, App&) -> AnyElement {
            Div box = div().w(px(c.width)).flex_col().text_size(px(20)).line_height(LineHeight::pixels(20));
            if (c.truncate) {
                box.truncate();
            }
            return std::move(box).child(text("one two three"));
        });
        const auto& sprites = t.scene().monochrome_sprites();
        EXPECT_EQ(sprites.size(), c.glyphs);
        std::vector<std::uint32_t> firsts;
        // Font size and line height are both 20, so the first line's glyphs sit at y = 0. Starting
        // from 0 would miss that line, hence a value no line has.
        float last_y = -1;
        for (const auto& sprite : sprites) {
            // Sprites come in reading order and those of a line share one y, so a change of y
            // marks a new line.
            if (sprite.bounds.origin.y != last_y) {
                firsts.push_back(std::get<GlyphSpriteKey>(sprite.key).glyph_id);
                last_y = sprite.bounds.origin.y;
            }
        }
        EXPECT_EQ(firsts, c.first_glyphs_of_lines);
        if (c.truncate) {
            EXPECT_EQ(std::get<GlyphSpriteKey>(sprites.back().key).glyph_id, 0x2026u);
        }
    }
}

// Run lengths count bytes from the start of the text: the first covers "a" and the second "bc".
// The first run names no colour and takes the inherited black. The runs stop one byte short of the
// end, and "d" falls back to the inherited colour and the normal weight.
TEST(Element, TextRunsSetColourAndWeightPerByteRange) {
    ElementHarness t([](Window&, App&) -> AnyElement {
        return div().text_color(black()).child(
            text("abcd", {TextRun{1}, TextRun{2, rgb(0x00FF00), FontWeight::bold()}}));
    });
    // A sprite key holds only a font id, and the fixed text system is what turns it back into a
    // font with a weight. The cast is unchecked and relies on the harness having installed that
    // system.
    auto& fixed = static_cast<FixedTextSystem&>(t.app().text_system());
    const auto& sprites = t.scene().monochrome_sprites();
    ASSERT_EQ(sprites.size(), 4u);
    EXPECT_EQ(sprites[0].color, black());
    EXPECT_EQ(sprites[1].color, rgb(0x00FF00));
    EXPECT_EQ(sprites[2].color, rgb(0x00FF00));
    EXPECT_EQ(sprites[3].color, black());
    EXPECT_EQ(fixed.font(std::get<GlyphSpriteKey>(sprites[1].key).font).weight, FontWeight::bold());
    EXPECT_EQ(fixed.font(std::get<GlyphSpriteKey>(sprites[3].key).font).weight, FontWeight::normal());
}

// The image has no size of its own in the style, so its 64 by 32 pixels at scale factor 2 lay out
// as 32 by 16. The icon follows it in the row at x = 32, and its mask takes the inherited text
// colour.
TEST(Element, ImagesAndSvgsBecomeSprites) {
    auto image = std::make_shared<RenderImage>();
    // A frame's buffer holds four bytes for each pixel; the contents stay zero because only the
    // dimensions matter to the sprite's placement.
    image->frames.push_back(ImageFrame{64, 32, std::vector<std::uint8_t>(64 * 32 * 4), {}});
    image->scale_factor = 2;
    auto icon = std::make_shared<SvgSource>();
    icon->text = "<svg/>";
    ElementHarness t([&](Window&, App&) -> AnyElement {
        return div().text_color(rgb(0x123456)).child(img(image).rounded(4)).child(svg(icon).size(px(24)));
    });
    const Scene& scene = t.scene();
    ASSERT_EQ(scene.polychrome_sprites().size(), 1u);
    EXPECT_EQ(scene.polychrome_sprites()[0].bounds, (Bounds{{0, 0}, {32, 16}}));
    EXPECT_EQ(scene.polychrome_sprites()[0].corner_radii, Corners::all(4));
    ASSERT_EQ(scene.monochrome_sprites().size(), 1u);
    const MonochromeSprite& mask = scene.monochrome_sprites()[0];
    EXPECT_EQ(mask.bounds, (Bounds{{32, 0}, {24, 24}}));
    EXPECT_EQ(mask.color, rgb(0x123456));
    EXPECT_EQ(std::get<SvgSpriteKey>(mask.key).svg, icon);
    EXPECT_EQ(std::get<SvgSpriteKey>(mask.key).width_px, 24u);
}

// For the 80 by 40 image in a 40 by 40 box at (10, 10), Contain scales by the smaller ratio, 40 /
// 80, giving 40 by 20 at y = 10 + (40 - 20) / 2 = 20. Cover scales by the larger, 40 / 40, giving
// 80 by 40 at x = 10 + (40 - 80) / 2 = -10. Only Cover overflows, so only it narrows the clip to
// the box.
TEST(Element, AnImageIsFittedIntoItsBoxByItsObjectFit) {
    auto wide = std::make_shared<RenderImage>();  // 2:1
    wide->frames.push_back(ImageFrame{80, 40, std::vector<std::uint8_t>(80 * 40 * 4), {}});
    struct Case {
        // Empty means `object_fit` is never called, which exercises the element's default.
        std::optional<ObjectFit> fit;
        Bounds drawn;
        Bounds clip;
    };
    const Bounds box{{10, 10}, {40, 40}};
    const Bounds window{{0, 0}, {400, 300}};
    const Case cases[] = {
        {std::nullopt, {{10, 20}, {40, 20}}, window},  // Contain, the default: centred
        {ObjectFit::Contain, {{10, 20}, {40, 20}}, window},
        {ObjectFit::Cover, {{-10, 10}, {80, 40}}, box},  // centred, cut to the box
        {ObjectFit::Fill, box, window},
    };
    for (const Case& c : cases) {
        ElementHarness t([&](Window&, App&) -> AnyElement {
            Img picture = img(wide).size(px(40));
            return div().p(px(10)).child(c.fit ? std::move(picture).object_fit(*c.fit) : std::move(picture));
        });
        ASSERT_EQ(t.scene().polychrome_sprites().size(), 1u);
        EXPECT_EQ(t.scene().polychrome_sprites()[0].bounds, c.drawn)
            << static_cast<int>(c.fit.value_or(ObjectFit::Contain));
        EXPECT_EQ(t.scene().polychrome_sprites()[0].clip.bounds, c.clip);
    }
    // A tall image in a wide box, and an image without a size, keep to the box.
    EXPECT_EQ(fit_bounds(ObjectFit::Contain, {10, 20}, {{0, 0}, {40, 10}}), (Bounds{{17.5f, 0}, {5, 10}}));
    // A zero size has no proportions to keep and would give no usable ratio, so the whole box
    // comes back.
    EXPECT_EQ(fit_bounds(ObjectFit::Cover, {0, 0}, box), box);
}

// The sprite carries an SVG key in place of an image, which stays null. The inherited text colour
// is set only to show that it produces no tinted mask here. The opacity sits on the sprite itself.
TEST(Element, AColoredSvgIsAPolychromeSpriteAtItsDeviceSize) {
    auto icon = std::make_shared<SvgSource>();
    icon->text = "<svg/>";
    ElementHarness t([&](Window&, App&) -> AnyElement {
        return div().text_color(rgb(0x123456)).child(svg(icon).colored().size(px(24)).opacity(0.5f));
    });
    const Scene& scene = t.scene();
    EXPECT_TRUE(scene.monochrome_sprites().empty());
    ASSERT_EQ(scene.polychrome_sprites().size(), 1u);
    const PolychromeSprite& sprite = scene.polychrome_sprites()[0];
    EXPECT_EQ(sprite.bounds, (Bounds{{0, 0}, {24, 24}}));
    EXPECT_EQ(sprite.svg.svg, icon);
    EXPECT_EQ(sprite.svg.width_px, 24u);
    EXPECT_EQ(sprite.svg.height_px, 24u);
    EXPECT_EQ(sprite.image, nullptr);
    EXPECT_FLOAT_EQ(sprite.opacity, 0.5f);
}

// A render-once component: a plain record that renders into elements.
struct Badge {
    std::string label;
    Hsla color;
    // Rendering consumes the record: the `&&` qualifier allows the call only on an expiring Badge,
    // because the label is moved into the text element and is gone afterwards.
    AnyElement render(Window&, App&) && { return div().bg(color).child(text(std::move(label))); }
};

// `child` accepts the records directly and their `render` supplies the elements. Each badge gives
// one background quad and three glyphs, hence two quads and six sprites.
TEST(Element, RenderOnceComponentsAreRecordsTurnedIntoElements) {
    ElementHarness t([](Window&, App&) -> AnyElement {
        return div().flex_col().child(Badge{"new", rgb(0x00AA00)}).child(Badge{"old", rgb(0xAA0000)});
    });
    const Scene& scene = t.scene();
    ASSERT_EQ(scene.quads().size(), 2u);
    EXPECT_EQ(scene.quads()[1].background, rgb(0xAA0000));
    EXPECT_EQ(scene.quads()[1].bounds.origin.y, 16);  // below the first badge's one line
    EXPECT_EQ(scene.monochrome_sprites().size(), 6u);
}

// --- Per-element state ---------------------------------------------------------------------------------

TEST(ElementState, LivesWhileItsIdRendersAndIsDroppedAfterAFrameWithoutIt) {
    // Counts how often the state's initialiser runs, which tells a state that was kept from one
    // that was dropped and created again.
    int made = 0;
    bool show = true;
    auto build = [&](Window& window, App&) -> AnyElement {
        if (!show) {
            return div();
        }
        // The custom element's callback runs once for each phase and must call `run` to let the
        // wrapped div do its work. The wrapped div has no id, so the current global id inside the
        // callback is still that of "panel".
        return div().id("panel").child(custom(
            div(), [&](ElementPhase phase, std::optional<Bounds>, Window& w, App&, FunctionRef<void()> run) {
                if (phase == ElementPhase::RequestLayout) {
                    w.with_element_state<int>(
                        w.current_global_id(), [&] { return ++made; }, [](int&) {});
                }
                run();
            }));
        (void)window;
    };
    ElementHarness t(build);
    // The path begins with the root view's entity id, which the view adds by itself, so "panel"
    // alone would not find the state.
    const GlobalElementId id(
        std::vector<ElementId>{ElementId::entity(t.handle.root_view(t.app())->id()), "panel"});
    EXPECT_EQ(made, 1);
    EXPECT_TRUE(t.window().has_element_state<int>(id));
    t.refresh();
    EXPECT_EQ(made, 1);  // kept: the id rendered again
    show = false;
    t.refresh();
    EXPECT_FALSE(t.window().has_element_state<int>(id));
    show = true;
    t.refresh();
    EXPECT_EQ(made, 2);  // made afresh
}

// The window skips its sweep when a render used as many states as it keeps: a state used in two
// phases of a frame counts once, across frames that render nothing in between.
TEST(ElementState, ARenderDropsWhatItSkippedThoughItUsedAnotherStateTwice) {
    // State "a" is used twice a frame and "b" once. When "b" disappears, two states are kept and
    // "a" has been used twice: counting calls would give 2 of 2, skip the sweep and leave "b"
    // alive. Counting distinct states gives 1 of 2, and "b" is dropped.
    int made_a = 0;
    int made_b = 0;
    bool show_b = true;
    ElementHarness t([&](Window&, App&) -> AnyElement {
        Div root = div().flex_col().child(div().id("a").child(custom(
            div(), [&](ElementPhase phase, std::optional<Bounds>, Window& w, App&, FunctionRef<void()> run) {
                if (phase != ElementPhase::Paint) {  // twice a frame
                    w.with_element_state<int>(
                        w.current_global_id(), [&] { return ++made_a; }, [](int&) {});
                }
                run();
            })));
        if (show_b) {
            root.child(div().id("b").child(custom(div(), [&](ElementPhase phase, std::optional<Bounds>,
                                                             Window& w, App&, FunctionRef<void()> run) {
                if (phase == ElementPhase::RequestLayout) {
                    w.with_element_state<int>(
                        w.current_global_id(), [&] { return ++made_b; }, [](int&) {});
                }
                run();
            })));
        }
        return root;
    });
    const EntityId root = t.handle.root_view(t.app())->id();
    const GlobalElementId b(std::vector<ElementId>{ElementId::entity(root), "b"});
    // Frames that render nothing lay the same tree out again: they use both and keep both.
    for (int i = 0; i < 2; ++i) {
        (void)t.handle.update(t.app(), [](TreeView&, Window& w, auto&) { w.request_animation_frame(); });
        // The requested frame is drawn without rendering the view, yet its layout and prepaint
        // still run the callbacks and so use both states.
        t.draw();
    }
    t.refresh();
    EXPECT_EQ(made_a, 1);
    EXPECT_EQ(made_b, 1);
    show_b = false;
    t.refresh();
    EXPECT_FALSE(t.window().has_element_state<int>(b)) << "kept: the render used one state twice";
    show_b = true;
    t.refresh();
    EXPECT_EQ(made_a, 1);
    EXPECT_EQ(made_b, 2);  // made afresh
}

// The initialiser returns 1 and the layout callback adds 10, so prepaint reads 11 through the
// global id. The next frame adds 10 to the same value and reads 21. A state created afresh would
// read 12, since `made` would then be 2.
TEST(ElementState, TheCurrentIdsKeyFindsTheStateKeptUnderTheGlobalId) {
    int made = 0;
    int seen = 0;
    ElementHarness t([&](Window&, App&) -> AnyElement {
        // Each render makes a new key, so the second frame has to find the old state with a key
        // that has never been used. The shared pointer lets the callback write the key although
        // its captures are const.
        auto key = std::make_shared<ElementIdKey>();
        return div().id("panel").child(custom(div(), [&, key](ElementPhase phase, std::optional<Bounds>,
                                                              Window& w, App&, FunctionRef<void()> run) {
            if (phase == ElementPhase::RequestLayout) {
                *key = w.current_id_key();
                w.with_current_element_state<int>(
                    *key, [&] { return ++made; }, [](int& value) { value += 10; });
            } else if (phase == ElementPhase::Prepaint) {
                // The initialiser returns -1, so if the two ways of naming the state disagreed,
                // `seen` would show it at once.
                seen = w.with_element_state<int>(
                    w.current_global_id(), [] { return -1; }, [](int& value) { return value; });
            }
            run();
        }));
    });
    EXPECT_EQ(made, 1);
    EXPECT_EQ(seen, 11);
    t.refresh();  // the next frame finds it by the key among the states kept
    EXPECT_EQ(made, 1);
    EXPECT_EQ(seen, 21);
}

TEST(ElementStateDeathTest, AKeyUsedAtAnotherPlaceInThePathStopsTheProgram) {
    // Constructing the harness renders the view, which is enough to reach the failure. The key is
    // taken at the view's own path and then used one level deeper, under "child", where the path
    // no longer matches.
    EXPECT_DEATH(ElementHarness t([](Window& window, App&) -> AnyElement {
                     const ElementIdKey key = window.current_id_key();
                     const ElementId child("child");
                     window.with_element_id(&child, [&] {
                         window.with_current_element_state<int>(
                             key, [] { return 0; }, [](int&) {});
                     });
                     return div();
                 }),
                 "an element state key serves the element it was taken for");
}

// Only a weak handle leaves the render, so the strong one that keeps the entity alive between
// frames is held by the keyed state. Once a render omits the key, the state goes and the entity
// with it.
TEST(ElementState, KeyedEntitiesAreReleasedWithTheirState) {
    bool show = true;
    std::optional<WeakEntity<int>> weak;
    ElementHarness t([&](Window& window, App& app) -> AnyElement {
        if (show) {
            weak = window.use_keyed_state<int>("count", app, [](Window&, App&) { return 7; }).downgrade();
        }
        return div();
    });
    ASSERT_TRUE(weak && weak->upgrade());
    EXPECT_EQ(weak->upgrade()->read(t.app()), 7);
    show = false;
    t.refresh();
    // Queued work is run to the end before the check, so the result does not depend on the release
    // finishing inside the refresh.
    t.h.platform.run_until_parked();
    EXPECT_FALSE(weak->upgrade());
}

// The inner call asks for the same id while the outer callback still holds a reference to the
// value. The pattern allows any prefix before "x" because the global id begins with the path of
// the view being rendered.
TEST(ElementStateDeathTest, UsingAStateAgainWhileItIsInUseStopsTheProgram) {
    EXPECT_DEATH(ElementHarness t([](Window& window, App&) -> AnyElement {
                     const GlobalElementId id = window.global_id("x");
                     window.with_element_state<int>(
                         id, [] { return 0; },
                         [&](int&) {
                             window.with_element_state<int>(
                                 id, [] { return 0; }, [](int&) {});
                         });
                     return div();
                 }),
                 "the element state of \".*x\" was used again while it was in use");
}

// --- Views and render state ------------------------------------------------------------------------------

struct Leaf {
    EntityId seen_during_render;
    std::uint64_t pass = 0;
    AnyElement render(Window&, Context<Leaf>&) {
        // The current view and the draw pass are read through free functions, without the window
        // or context, so they are recorded here to be compared after the frame.
        seen_during_render = current_view();
        pass = current_draw_pass();
        return div().id("leaf").size(px(10));
    }
};

// The leaf is created on the first render and kept outside the closure, so later renders would
// show the same entity. The plain div around it has no id and adds nothing to the path, which runs
// root view, leaf view, "leaf".
TEST(Element, ViewsInsideTheTreeRenderAsTheCurrentViewAndKeyTheirChildren) {
    std::optional<Entity<Leaf>> leaf;
    ElementHarness t([&](Window&, Context<TreeView>& cx) -> AnyElement {
        if (!leaf) {
            leaf = cx.app().new_entity(Leaf{});
        }
        return div().child(AnyView(*leaf));
    });
    const Leaf& value = leaf->read(t.app());
    EXPECT_EQ(value.seen_during_render, leaf->id());
    EXPECT_NE(value.seen_during_render.version, 0u);
    // The pass number keeps its last value after the frame ends, whereas the current view is reset
    // to none.
    EXPECT_EQ(value.pass, current_draw_pass());
    EXPECT_TRUE(current_view().is_none());
    EXPECT_TRUE(t.app().entity_exists(leaf->id()));
    const GlobalElementId expected(std::vector<ElementId>{
        ElementId::entity(t.handle.root_view(t.app())->id()), ElementId::entity(leaf->id()), "leaf"});
    EXPECT_TRUE(t.window().element_bounds(expected).has_value());
}

// --- Colour remapping -----------------------------------------------------------------------------------

TEST(ColorRemap, PaintsMatchingColoursMixedAtTAlsoInFramesThatRenderNothing) {
    const Hsla red = rgb(0xff0000);
    const Hsla grey = rgb(0x808080);
    // The red channel is 0.3/255 below full, inside the tolerance of 0.5/255; the next colour is a
    // whole 1/255 away and falls outside it.
    const Hsla nearly_red = to_hsla({1 - 0.3f / 255, 0, 0, 1});  // within the tolerance
    const Hsla off_red = rgb(0xfe0000);                          // one step away: not matched
    // The callbacks hold only spans over these arrays, so the arrays must outlive the harness that
    // keeps the tree.
    const std::array outer{ColorRemap{red, rgb(0x0000ff)}, ColorRemap{grey, black()}};
    const std::array inner{ColorRemap{red, rgb(0x00ff00)}};
    float t = 0;
    // Wraps an element so that its paint phase, and that of everything inside it, runs with the
    // pairs in force; the other phases pass straight through. `t` is captured by reference, so a
    // tree built once picks up each new value when it is painted again.
    auto remapping = [&t](std::span<const ColorRemap> pairs) {
        return
            [&t, pairs](ElementPhase phase, std::optional<Bounds>, Window& w, App&, FunctionRef<void()> run) {
                if (phase == ElementPhase::Paint) {
                    w.with_color_remap(pairs, t, [&] { run(); });
                } else {
                    run();
                }
            };
    };
    ElementHarness h([&](Window&, App&) -> AnyElement {
        return div()
            .flex()
            .child(custom(div()
                              .flex()
                              .child(div().size(px(10)).bg(red))
                              .child(div().size(px(10)).bg(grey).border(1).border_color(red))
                              .child(custom(div().size(px(10)).bg(red), remapping(inner)))
                              .child(div().size(px(10)).bg(nearly_red))
                              .child(div().size(px(10)).bg(off_red)),
                          remapping(outer)))
            .child(div().size(px(10)).bg(red));
    });
    // Colours are compared as RGB with a margin for the conversion from HSL. The margin of 0.001
    // is finer than the 0.3/255 (about 0.0012) between the nearly red fill and red, so at t = 0
    // the check can tell which of the two was painted.
    const auto expect_color = [](Hsla actual, Rgba expected, const char* what) {
        const Rgba got = to_rgba(actual);
        EXPECT_NEAR(got.r, expected.r, 1e-3f) << what;
        EXPECT_NEAR(got.g, expected.g, 1e-3f) << what;
        EXPECT_NEAR(got.b, expected.b, 1e-3f) << what;
        EXPECT_NEAR(got.a, expected.a, 1e-3f) << what;
    };
    const int renders = h.view().renders;
    const float grey_channel = to_rgba(grey).r;
    for (const float at : {0.0f, 0.5f, 1.0f}) {
        t = at;
        h.window().request_animation_frame();  // a frame that lays out the last tree again
        h.draw_once();
        const auto& quads = h.scene().quads();
        ASSERT_EQ(quads.size(), 6u);
        // The mix is linear in each RGB channel: halfway from red to blue is (0.5, 0, 0.5).
        const Rgba red_to_blue{1 - at, 0, at, 1};
        expect_color(quads[0].background, red_to_blue, "outer pair");
        expect_color(quads[1].background,
                     {grey_channel * (1 - at), grey_channel * (1 - at), grey_channel * (1 - at), 1},
                     "second outer pair");
        expect_color(quads[1].border_color, red_to_blue, "border");
        // The inner pair for red replaces the outer one instead of being applied after it, so no
        // blue appears in the mix.
        expect_color(quads[2].background, {1 - at, at, 0, 1}, "the inner remap wins");
        expect_color(quads[3].background, red_to_blue, "within 0.5/255 paints from the pair's colour");
        expect_color(quads[4].background, to_rgba(off_red), "outside the tolerance");
        // The last quad is a sibling of the remapped element and is painted after it, so its plain
        // red shows that the remap ended with its callback.
        expect_color(quads[5].background, {1, 0, 0, 1}, "outside the remap");
    }
    EXPECT_EQ(h.view().renders, renders);  // no frame rendered the views again
}

}  // namespace
}  // namespace ui
