/*
 * Renders chips in a headless window and checks the painted scene: the tests look for the dot by
 * its fill colour among the quads and compare its size and place with the measured box of the
 * content it marks. A size step gives a dot 4 px larger than its number, so 2, 4 and 8 become 6, 8
 * and 12 px. A chip's own colour and size come before the defaults of a surrounding provider,
 * which the last test covers.
 */
#include "vemo_ui/src/components/action/chip.hpp"

#include <gtest/gtest.h>

#include "ui/testing/element_harness.hpp"
#include "vemo_ui/src/components/providers/providers.hpp"
#include "vemo_ui/src/theme/design/theme.hpp"

namespace vemo_ui::components::action {
namespace {

using ui::testing::ElementHarness;

ui::AnyElement box(const char* id, float size) {
    return ui::div().id(ui::ElementId(id)).w(ui::px(size)).h(ui::px(size));
}

// The quads painted in `color`.
std::vector<ui::Quad> quads_in(ElementHarness& h, ui::Hsla color) {
    // Exact comparison works because the tests pass the same theme colour the chip paints with; an
    // empty result means that no such dot was drawn.
    std::vector<ui::Quad> out;
    for (const ui::Quad& quad : h.scene().quads()) {
        if (quad.background == color) {
            out.push_back(quad);
        }
    }
    return out;
}

TEST(Chip, StepFourIsAnEightPixelDotCentredOnTheCorner) {
    ElementHarness h([](ui::Window&, auto&) {
        // The 20 px of padding leave room for the part of the dot that hangs over the content's
        // corner.
        return ui::AnyElement(ui::div().p(ui::px(20)).child(Chip(box("content", 32)).size(4)));
    });
    const theme::Theme& t = *theme::theme(h.app());
    const auto content = h.window().element_bounds(ui::ElementId("content"));
    ASSERT_TRUE(content);
    const auto dots = quads_in(h, t.primary());
    // Stops unless there is exactly one match, so entry 0 exists and is the dot, not another
    // element in the same colour.
    ASSERT_EQ(dots.size(), 1u);
    EXPECT_EQ(dots[0].bounds.size.width, 8);
    EXPECT_EQ(dots[0].bounds.size.height, 8);
    EXPECT_EQ(dots[0].corner_radii.top_left, 4) << "9999 px, drawn as a full half-circle";
    // The dot's centre on the top right corner.
    EXPECT_FLOAT_EQ(dots[0].bounds.origin.x + 4, content->origin.x + 32);
    EXPECT_FLOAT_EQ(dots[0].bounds.origin.y + 4, content->origin.y);
    // A ring in the page background around it.
    bool ring = false;
    for (const ui::Shadow& shadow : h.scene().shadows()) {
        // The ring is drawn as a shadow that reaches 1 px past the dot on each side: 8 + 2 × 1 =
        // 10.
        ring = ring || (shadow.color == t.background() && shadow.bounds.size.width == 10);
    }
    EXPECT_TRUE(ring);
}

TEST(Chip, CornersInsetAndStandalone) {
    struct Case {
        ChipPosition position;
        bool inset;
        float x;  // the dot's origin relative to the 32 px content
        float y;
    };
    // Outside, the 8 px dot is centred on the corner: 32 - 4 = 28 at the far edge and 0 - 4 = -4
    // at the near one. Inset, it stays within the box: 32 - 8 = 24 and 0.
    const Case cases[] = {
        {ChipPosition::TopRight, false, 28, -4}, {ChipPosition::BottomRight, false, 28, 28},
        {ChipPosition::TopLeft, false, -4, -4},  {ChipPosition::BottomLeft, false, -4, 28},
        {ChipPosition::TopRight, true, 24, 0},   {ChipPosition::BottomLeft, true, 0, 24},
    };
    for (const Case& c : cases) {
        // No size is given, so the expected offsets also rely on the default step 4.
        ElementHarness h([&](ui::Window&, auto&) {
            return ui::AnyElement(
                ui::div().p(ui::px(20)).child(Chip(box("content", 32)).position(c.position).inset(c.inset)));
        });
        const auto content = h.window().element_bounds(ui::ElementId("content"));
        const auto dots = quads_in(h, theme::theme(h.app())->primary());
        ASSERT_EQ(dots.size(), 1u);
        EXPECT_FLOAT_EQ(dots[0].bounds.origin.x - content->origin.x, c.x) << static_cast<int>(c.position);
        EXPECT_FLOAT_EQ(dots[0].bounds.origin.y - content->origin.y, c.y) << static_cast<int>(c.position);
    }
    // Without content there is no corner to hang over, so the dot starts at the window's left edge
    // instead of at a negative offset.
    ElementHarness alone([](ui::Window&, auto&) {
        return ui::AnyElement(ui::div().child(Chip().standalone().size(8).color(ColorRole::Warning)));
    });
    const auto dots = quads_in(alone, theme::theme(alone.app())->warning());
    ASSERT_EQ(dots.size(), 1u);
    EXPECT_EQ(dots[0].bounds.size.width, 12);
    EXPECT_EQ(dots[0].bounds.origin.x, 0);
}

TEST(Chip, NeutralIsTheInverseBackgroundWithInverseText) {
    ElementHarness h([](ui::Window&, auto&) {
        return ui::AnyElement(ui::div().child(Chip(box("c", 20)).color(ColorRole::Neutral).text("3")));
    });
    const theme::Theme& t = *theme::theme(h.app());
    EXPECT_EQ(quads_in(h, t.background_inverse()).size(), 1u);
    // Guards the index below; the chip's 3 is the only text here, so the first sprite belongs to
    // it.
    ASSERT_FALSE(h.scene().monochrome_sprites().empty());
    EXPECT_EQ(h.scene().monochrome_sprites()[0].color, t.text_on_inverse());
}

TEST(Chip, HiddenKeepsOnlyTheContentAtItsSize) {
    ElementHarness h([](ui::Window&, auto&) {
        return ui::AnyElement(
            ui::div().flex_row().child(Chip(box("c", 20)).show(false)).child(box("after", 5)));
    });
    EXPECT_TRUE(quads_in(h, theme::theme(h.app())->primary()).empty());
    // The neighbour starts at 20, the content's width, so a hidden chip adds no space of its own.
    EXPECT_EQ(h.window().element_bounds(ui::ElementId("after"))->origin.x, 20);
}

// The headless text system gives every character half the font size, so two characters fill the
// dot exactly; three show the widening (the screenshot shows two in the real face).
TEST(Chip, ALongerTextMakesAPill) {
    ElementHarness h([](ui::Window&, auto&) {
        // Step 8 gives a 12 px dot that two characters fill, so three need about 18 px: the width
        // grows while the height stays 12.
        return ui::AnyElement(ui::div().child(Chip().standalone().size(8).text("123")));
    });
    const auto dots = quads_in(h, theme::theme(h.app())->primary());
    ASSERT_EQ(dots.size(), 1u);
    EXPECT_EQ(dots[0].bounds.size.height, 12);
    EXPECT_GT(dots[0].bounds.size.width, 12);
}

TEST(Chip, DefaultsRecolourOnlyChipsWithoutTheirOwnColour) {
    auto context = std::make_shared<providers::ProviderContext>();
    // A size of 0xFF acts as unset here: the second chip still measures 8 px, from its own step 4.
    context->set_component_defaults<Chip>(
        ChipDefaults{.color = static_cast<std::uint8_t>(ColorRole::Error), .size = 0xFF});
    ElementHarness h([&](ui::Window&, auto&) {
        // Each chip sets one field and leaves the other open: the first keeps step 2 and takes
        // Error from the scope, the second keeps Info.
        ui::AnyElement chips = ui::div()
                                   .flex_row()
                                   .child(Chip().standalone().size(2))
                                   .child(Chip().standalone().color(ColorRole::Info));
        return ui::AnyElement(providers::ProviderScope{context, std::move(chips), nullptr});
    });
    const theme::Theme& t = *theme::theme(h.app());
    const auto errors = quads_in(h, t.error());
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].bounds.size.width, 6) << "its own size kept";
    const auto infos = quads_in(h, t.info());
    ASSERT_EQ(infos.size(), 1u);
    EXPECT_EQ(infos[0].bounds.size.width, 8) << "the builder's step 4";
}

}  // namespace
}  // namespace vemo_ui::components::action
