// The Button's render: sizes, corners, icons, names, busy and disabled looks, inherited defaults,
// the configured base style and the router link.

#include "vemo_ui/src/components/action/button.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <variant>

#include "vemo_ui/router/src/tests/fake_router.hpp"
#include "vemo_ui/src/components/action/tests/button_test_support.hpp"
#include "vemo_ui/src/components/providers/providers.hpp"

namespace vemo_ui::components::action {
namespace {

using testing::button;
using testing::ButtonWindow;

// Smallest to largest: the layout test reads its expected heights and paddings by the same index,
// so this order and those tables must change together.
const ButtonSize kSizes[] = {ButtonSize::ExtraSmall, ButtonSize::Small, ButtonSize::Medium, ButtonSize::Large,
                             ButtonSize::ExtraLarge};

TEST(ButtonLayout, IconOnlyButtonsAreSquareWithTheSizesPadding) {
    // A square side is two paddings plus the icon box, so the tables imply icons of 16, 16, 20, 20
    // and 24 px: Medium is 6 + 20 + 6 = 32.
    const float heights[] = {24, 28, 32, 36, 40};
    const float paddings[] = {4, 6, 6, 8, 8};
    for (int i = 0; i < 5; ++i) {
        ButtonWindow w(
            [i] { return ui::AnyElement(button("b", "").with_icon("i-lucide-x").with_size(kSizes[i])); });
        const ui::Bounds row = w.bounds("b");
        EXPECT_EQ(row.size.height, heights[i]) << i;
        EXPECT_EQ(row.size.width, heights[i]) << i;
        // An icon's element id is its name, which is how its box is found here; the offsets from
        // the row's corner are then the paddings.
        const ui::Bounds icon = w.bounds("i-lucide-x");
        EXPECT_EQ(icon.origin.x - row.origin.x, paddings[i]) << i;
        EXPECT_EQ(icon.origin.y - row.origin.y, paddings[i]) << i;
    }
}

TEST(ButtonLayout, TextHeightsAndWhatCancelsTheFixedHeight) {
    ButtonWindow medium([] { return ui::AnyElement(button("b")); });
    EXPECT_EQ(medium.bounds("b").size.height, 32);
    ButtonWindow small([] { return ui::AnyElement(button("b").with_size(ButtonSize::Small)); });
    EXPECT_EQ(small.bounds("b").size.height, 28);

    using Change = std::function<void(ui::StyleRefinement&)>;
    // One property per entry, since each of them has to cancel the fixed height by itself.
    const Change changes[] = {
        [](ui::StyleRefinement& s) { s.height = ui::px(50); },
        [](ui::StyleRefinement& s) { s.padding_top = ui::px(12); },
        [](ui::StyleRefinement& s) { s.text.font_size = 30.0f; },
        [](ui::StyleRefinement& s) { s.flex_direction = ui::FlexDirection::Column; },
    };
    // In a 100 px row that stretches its items, a button without its fixed height stretches too.
    ButtonWindow fixed([] { return ui::AnyElement(ui::div().flex_row().h(ui::px(100)).child(button("b"))); });
    EXPECT_EQ(fixed.bounds("b").size.height, 32);
    for (const Change& change : changes) {
        ButtonWindow w([&] {
            return ui::AnyElement(ui::div().flex_row().h(ui::px(100)).child(button("b").with_style(change)));
        });
        // The check only rules out 32, because the first change sets a height of its own while the
        // others leave it to the row to stretch the button.
        EXPECT_NE(w.bounds("b").size.height, 32);
    }
    ButtonWindow slot(
        [] { return ui::AnyElement(button("b").with_leading_slot(ui::div().w(ui::px(4)).h(ui::px(44)))); });
    EXPECT_EQ(slot.bounds("b").size.height, 56) << "a slot sizes the row: 44 + 2 × 6";
}

TEST(ButtonLayout, GroupCornersByPositionAndAxis) {
    struct Case {
        bool vertical;
        GroupPosition position;
        ui::Corners square;  // 1 where the corner is square
    };
    // The corners run clockwise from the top left. The first button of a horizontal group squares
    // its right side, {0, 1, 1, 0}, where the next one joins; in a vertical group it squares its
    // bottom, {0, 0, 1, 1}.
    const Case cases[] = {
        {false, GroupPosition::Single, {0, 0, 0, 0}}, {false, GroupPosition::First, {0, 1, 1, 0}},
        {false, GroupPosition::Middle, {1, 1, 1, 1}}, {false, GroupPosition::Last, {1, 0, 0, 1}},
        {true, GroupPosition::First, {0, 0, 1, 1}},   {true, GroupPosition::Last, {1, 1, 0, 0}},
    };
    for (const Case& c : cases) {
        ButtonWindow w([&] { return ui::AnyElement(button("b").with_group(c.vertical, c.position)); });
        const float r = w.theme().radius_px;
        // With a theme radius of 0, square and rounded corners would both measure 0 and the cases
        // could not tell them apart.
        ASSERT_GT(r, 0);
        const ui::Corners got = w.row_quad("b")->corner_radii;
        const auto expect = [r](float square) { return square != 0 ? 0 : r; };
        EXPECT_EQ(got, (ui::Corners{expect(c.square.top_left), expect(c.square.top_right),
                                    expect(c.square.bottom_right), expect(c.square.bottom_left)}))
            << c.vertical << " " << static_cast<int>(c.position);
    }
}

TEST(ComponentIcons, NamesAndSides) {
    using O = std::optional<std::string>;
    struct Case {
        O icon, leading_icon, trailing_icon;
        // Three states: with both l and t named, unset keeps the two sides while an explicit false
        // drops the trailing one.
        std::optional<bool> trailing;
        bool leading, busy;
        ComponentIcons expected;
    };
    const O x = "x", l = "l", t = "t", loader = kDefaultLoadingIcon;
    // When not busy, the plain icon goes to the leading side, to the trailing side if trailing is
    // true, or to both if both flags are true, and a named side icon wins over it: x with l and t
    // gives l and t. When busy, a single loader remains. It is trailing only if trailing is true
    // and no leading icon is named, so l with trailing true still puts the loader in front.
    const Case cases[] = {
        {x, {}, {}, {}, false, false, {x, {}, true, false}},
        {x, {}, {}, true, false, false, {{}, x, false, true}},
        {x, {}, {}, true, true, false, {x, x, true, true}},
        {x, {}, {}, false, false, false, {x, {}, true, false}},
        {{}, l, t, {}, false, false, {l, t, true, true}},
        {{}, l, t, false, false, false, {l, {}, true, false}},
        {x, l, t, {}, false, false, {l, t, true, true}},
        {{}, {}, t, {}, false, false, {{}, t, false, true}},
        {x, {}, {}, {}, false, true, {loader, {}, true, false}},
        {{}, {}, {}, {}, false, true, {loader, {}, true, false}},
        {{}, {}, {}, true, false, true, {{}, loader, false, true}},
        {x, {}, {}, true, false, true, {{}, loader, false, true}},
        {{}, l, {}, true, false, true, {loader, {}, true, false}},
        {{}, {}, t, true, false, true, {{}, loader, false, true}},
        {{}, {}, {}, {}, false, false, {{}, {}, false, false}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(component_icons(c.icon, c.leading_icon, c.trailing_icon, {}, c.trailing, c.leading, c.busy),
                  c.expected)
            << c.icon.value_or("-") << c.leading_icon.value_or("-") << c.trailing_icon.value_or("-") << " "
            << (c.trailing ? (*c.trailing ? "T" : "F") : "none") << c.leading << c.busy;
    }
    EXPECT_EQ(component_icons(x, {}, {}, O("spin"), {}, false, true).leading, O("spin"));
}

TEST(ButtonBusy, LoadingSpinsTheLoaderOnTheIconsSide) {
    ButtonWindow leading([] { return ui::AnyElement(button("b").with_icon("i-lucide-x").with_loading()); });
    // Loading swaps the icon instead of adding one: the loader's id is present and the caller's
    // icon has no box.
    EXPECT_TRUE(leading.window().element_bounds(ui::ElementId(kDefaultLoadingIcon)));
    EXPECT_FALSE(leading.window().element_bounds(ui::ElementId("i-lucide-x")));
    EXPECT_LT(leading.bounds(kDefaultLoadingIcon).origin.x, leading.bounds("b").origin.x + 12);

    // No icon is named here: icon_trailing alone picks the side, as in the table row where only
    // trailing and busy are set.
    ButtonWindow trailing([] { return ui::AnyElement(button("b").icon_trailing().with_loading()); });
    const ui::Bounds row = trailing.bounds("b");
    const ui::Bounds loader = trailing.bounds(kDefaultLoadingIcon);
    EXPECT_EQ(loader.origin.x + loader.size.width, row.origin.x + row.size.width - 10)
        << "at the trailing end";
}

TEST(ButtonBusy, BusyReportsDisabledSkipsTabAndIsDrawnDimmed) {
    int clicks = 0;
    // The busy button has a click handler and stands first in the row, so that a click getting
    // through or a Tab stop on it would show.
    ButtonWindow w([&] {
        return ui::AnyElement(
            ui::div()
                .flex_row()
                .child(button("busy", "Busy")
                           .with_loading()
                           .with_on_click([&](const ui::ClickEvent&, ui::Window&, ui::App&) { ++clicks; }))
                .child(button("next", "Next")));
    });
    const ui::AccessibilityNode* node = w.node(ui::AccessibilityRole::Button, "Busy");
    ASSERT_TRUE(node);
    EXPECT_TRUE(node->properties.disabled);
    w.h.native().mouse_move(w.h.center_of("busy"));
    w.h.draw();
    EXPECT_EQ(w.h.h.platform.cursor_style(), ui::CursorStyle::NotAllowed);
    w.h.click("busy");
    EXPECT_EQ(clicks, 0);
    w.h.native().keystrokes("tab");
    w.h.draw();
    const ui::AccessibilityNode* next = w.node(ui::AccessibilityRole::Button, "Next");
    ASSERT_TRUE(next);
    EXPECT_TRUE(next->focused) << "Tab skips the busy button";

    const theme::Theme& t = w.theme();
    // The button sets no colour or variant, so its look is compared with Primary and Filled, the
    // values it starts from.
    const ButtonColors colors = button_colors(t, ColorRole::Primary, ButtonVariant::Filled);
    const ui::Quad quad = *w.row_quad("busy");
    // The 0.75 sits in the background's own alpha while the layer stays at 1, so nothing else on
    // that layer fades with it.
    EXPECT_EQ(quad.background, colors.background.opacity(0.75f));
    EXPECT_EQ(w.world_opacity(quad), 1.0f) << "dimmed, not faded";
}

// The dimming works the other way round from the plain busy button: the quad keeps its colour and
// the layer carries the 0.75.
TEST(ButtonBusy, DisabledWithASlotOrACallerBackgroundKeepsItsColoursAtThreeQuarters) {
    ButtonWindow slot([] {
        return ui::AnyElement(button("b").with_disabled().with_leading_slot(ui::div().size(ui::px(8))));
    });
    const ButtonColors colors = button_colors(slot.theme(), ColorRole::Primary, ButtonVariant::Filled);
    const ui::Quad quad = *slot.row_quad("b");
    // The rest colour is one 8-bit step less opaque than the variant's: an alpha of 1 would become
    // 254/255, about 0.996.
    EXPECT_NEAR(quad.background.a, colors.background.a - 1.0f / 255, 1e-6f) << "the tint's rest colour";
    EXPECT_FLOAT_EQ(slot.world_opacity(quad), 0.75f);

    const ui::Hsla caller{0.1f, 0.5f, 0.5f, 1};
    ButtonWindow styled([&] {
        return ui::AnyElement(
            button("b").with_disabled().with_style([&](ui::StyleRefinement& s) { s.background = caller; }));
    });
    const ui::Quad styled_quad = *styled.row_quad("b");
    // A background from the caller is painted exactly as given, without the 1/255 offset of the
    // slot case.
    EXPECT_EQ(styled_quad.background, caller);
    EXPECT_FLOAT_EQ(styled.world_opacity(styled_quad), 0.75f);
}

TEST(ButtonNames, FallbackTable) {
    struct Case {
        // A factory, because the window runs its build function again on each render and each run
        // needs a new Button.
        std::function<Button()> make;
        ui::AccessibilityRole role;
        const char* name;
    };
    // In falling order of preference: the accessible label, the visible label, the icon's name,
    // the trailing icon's name, then an empty string.
    const Case cases[] = {
        {[] { return button("b", "Label").with_accessible_label("Given").with_icon("i-lucide-x"); },
         ui::AccessibilityRole::Button, "Given"},
        {[] { return button("b", "Label").with_icon("i-lucide-x"); }, ui::AccessibilityRole::Button, "Label"},
        {[] { return button("b", "").with_icon("i-lucide-x"); }, ui::AccessibilityRole::Button, "i-lucide-x"},
        {[] { return button("b", "").with_trailing_icon("i-lucide-check"); }, ui::AccessibilityRole::Button,
         "i-lucide-check"},
        {[] { return button("b", ""); }, ui::AccessibilityRole::Button, ""},
    };
    for (const Case& c : cases) {
        ButtonWindow w([&] { return ui::AnyElement(c.make()); });
        // Looked up by role alone: the name is what is being tested, so a wrong one should fail
        // below with its value, not as a missing node.
        const ui::AccessibilityNode* node = w.node(c.role);
        ASSERT_TRUE(node) << c.name;
        // The placeholder separates an absent name from an empty one; the last case needs a name
        // that is present and empty.
        EXPECT_EQ(node->properties.name.value_or("(none)"), c.name);
    }
}

TEST(ButtonNames, ALongLabelEndsInAnEllipsisInANarrowButton) {
    ButtonWindow w([] {
        return ui::AnyElement(button("b", std::string(40, 'W')).with_style([](ui::StyleRefinement& s) {
            s.width = ui::px(120);
        }));
    });
    EXPECT_EQ(w.bounds("b").size.width, 120);
    // The headless text system draws one glyph per character (its id is the code point): the cut
    // line is shorter and ends in "…".
    std::vector<std::uint32_t> glyphs;
    for (const ui::MonochromeSprite& sprite : w.h.scene().monochrome_sprites()) {
        if (const auto* glyph = std::get_if<ui::GlyphSpriteKey>(&sprite.key)) {
            glyphs.push_back(glyph->glyph_id);
        }
    }
    // Calling back() on an empty vector is undefined, so the test stops here if no text was drawn.
    ASSERT_FALSE(glyphs.empty());
    EXPECT_LT(glyphs.size(), 40u);
    EXPECT_EQ(glyphs.back(), 0x2026u);
}

TEST(ButtonDefaults, InheritedFieldsReplaceOnlyWhatTheCallerLeftUnset) {
    auto outer = std::make_shared<providers::ProviderContext>();
    // An empty field means the scope leaves it open, so the two sets combine field by field:
    // uppercase and Error come from the outer one, Small and Tinted from the inner one.
    outer->set_component_defaults<Button>(ButtonDefaults{
        .uppercase = true, .size = ButtonSize::ExtraLarge, .variant = {}, .color = ColorRole::Error});
    auto inner = std::make_shared<providers::ProviderContext>();
    inner->set_component_defaults<Button>(ButtonDefaults{
        .uppercase = {}, .size = ButtonSize::Small, .variant = ButtonVariant::Tinted, .color = {}});
    ButtonWindow w([&] {
        // The first button sets nothing itself and ends up Small, Tinted and Error; the second
        // keeps its own Large and Info and takes just the fields it left open, such as Tinted.
        ui::AnyElement buttons =
            ui::div()
                .flex_col()
                .child(button("plain", "straße"))
                .child(button("sized", "Own").with_size(ButtonSize::Large).with_color(ColorRole::Info));
        return ui::AnyElement(providers::ProviderScope{
            outer, providers::ProviderScope{inner, std::move(buttons), nullptr}, nullptr});
    });
    EXPECT_EQ(w.bounds("plain").size.height, 28) << "the inner size wins";
    EXPECT_EQ(w.bounds("sized").size.height, 36) << "the caller's size stays";
    // The uppercase default reaches this button too, yet the lookup uses the lower-case text: the
    // change of case stays out of the name.
    const ui::AccessibilityNode* node = w.node(ui::AccessibilityRole::Button, "straße");
    ASSERT_TRUE(node) << "the caller's label is the name";
    const theme::Theme& t = w.theme();
    const ButtonColors error_tinted = button_colors(t, ColorRole::Error, ButtonVariant::Tinted);
    // The expected colour mixes both scopes, Error from the outer and Tinted from the inner; its
    // alpha is again one 8-bit step below the variant's.
    EXPECT_NEAR(w.row_quad("plain")->background.a, error_tinted.background.a - 1.0f / 255, 1e-6f);
    EXPECT_EQ(w.row_quad("plain")->background.h, error_tinted.background.h);
    const ButtonColors info_tinted = button_colors(t, ColorRole::Info, ButtonVariant::Tinted);
    EXPECT_EQ(w.row_quad("sized")->background.h, info_tinted.background.h);
}

// The full Unicode mapping turns ß into SS, so the 6 letters of straße become the 7 of STRASSE; a
// one-to-one mapping would leave 6 glyphs.
TEST(ButtonDefaults, UppercaseUsesTheFullMapping) {
    auto context = std::make_shared<providers::ProviderContext>();
    context->set_component_defaults<Button>(
        ButtonDefaults{.uppercase = true, .size = {}, .variant = {}, .color = {}});
    ButtonWindow w([&] {
        return ui::AnyElement(providers::ProviderScope{
            context, ui::AnyElement(button("b", "straße").with_accessible_label("")), nullptr});
    });
    std::size_t glyphs = 0;
    for (const ui::MonochromeSprite& sprite : w.h.scene().monochrome_sprites()) {
        glyphs += std::holds_alternative<ui::GlyphSpriteKey>(sprite.key) ? 1 : 0;
    }
    EXPECT_EQ(glyphs, 7u) << "STRASSE";
    EXPECT_TRUE(w.node(ui::AccessibilityRole::Button, "straße"))
        << "an empty accessible label takes the label";
}

TEST(ButtonDefaults, NoProviderChangesNothingAndABaseSlotStyleGoesUnderTheCallers) {
    ButtonWindow plain([] { return ui::AnyElement(button("b")); });
    auto context = std::make_shared<providers::ProviderContext>();
    ui::StyleRefinement base;
    // The caller below overrides the width, 90 to 70, but not the background, which shows that the
    // base style still reaches the fields the caller left alone.
    base.width = ui::px(90);
    base.background = ui::Hsla{0.5f, 0.5f, 0.5f, 1};
    context->set_slot_style<Button>("base", base);
    ButtonWindow based([&] {
        return ui::AnyElement(providers::ProviderScope{
            context,
            ui::AnyElement(button("b").with_style([](ui::StyleRefinement& s) { s.width = ui::px(70); })),
            nullptr});
    });
    EXPECT_EQ(based.bounds("b").size.width, 70) << "the caller's style wins";
    EXPECT_EQ(based.row_quad("b")->background, base.background);
    // Without this, the check above would prove nothing if a plain button happened to have the
    // same colour.
    EXPECT_NE(plain.row_quad("b")->background, base.background);
}

TEST(ButtonLink, AnActiveLinkUsesTheActiveColourWithTheRecordsVariantAndReportsItsHref) {
    auto router = std::make_shared<vemo_router::testing::FakeRouter>();
    router->active = true;
    ButtonWindow w([&] {
        return ui::AnyElement(button("b", "Docs")
                                  .with_link(vemo_router::LinkTarget{vemo_router::LinkTarget::Href{"guide"}})
                                  .with_router(router)
                                  .with_variant(ButtonVariant::Outlined)
                                  .with_active_color(ColorRole::Warning));
    });
    const ui::AccessibilityNode* node = w.node(ui::AccessibilityRole::Link, "Docs");
    ASSERT_TRUE(node);
    EXPECT_TRUE(node->properties.selected);
    EXPECT_EQ(node->properties.href, "guide");
    // The active colour replaces the role alone; Outlined stays, so the border is expected in
    // Warning's outline colour.
    const ButtonColors colors = button_colors(w.theme(), ColorRole::Warning, ButtonVariant::Outlined);
    // The outline is painted as an inset shadow, so the border is sought among the shadows and not
    // the quads.
    bool border = false;
    for (const ui::Shadow& shadow : w.h.scene().shadows()) {
        border = border || (shadow.inset && shadow.color == *colors.border);
    }
    EXPECT_TRUE(border) << "the warning outline";

    // The test shares the router with the button, so flipping the flag and rendering again shows
    // that the active state is read anew, not kept from the first build.
    router->active = false;
    w.h.refresh();
    EXPECT_FALSE(w.node(ui::AccessibilityRole::Link, "Docs")->properties.selected);
}

TEST(ButtonLink, ALinkWithoutARouterIsNotActive) {
    ButtonWindow w([] {
        return ui::AnyElement(
            button("b", "Docs").with_link(vemo_router::LinkTarget{vemo_router::LinkTarget::Href{"guide"}}));
    });
    // The role is still Link, since that comes from the target; the selected state is what needs a
    // router.
    EXPECT_FALSE(w.node(ui::AccessibilityRole::Link, "Docs")->properties.selected);
}

// The label box is wider than its text: the text sits in its middle, not at its start.
TEST(ButtonLayout, ALabelWidthCentresTheLabel) {
    ButtonWindow w([] { return ui::AnyElement(button("b", "OK").with_label_width(120)); });
    const ui::Bounds box = w.bounds("b");
    // The start values are swapped, so the first glyph replaces both; if none is drawn, left stays
    // past right and the assertion below stops the test.
    float left = box.right();
    float right = box.left();
    for (const ui::MonochromeSprite& sprite : w.h.scene().monochrome_sprites()) {
        if (std::holds_alternative<ui::GlyphSpriteKey>(sprite.key)) {
            left = std::min(left, sprite.bounds.left());
            right = std::max(right, sprite.bounds.right());
        }
    }
    ASSERT_LT(left, right) << "the label drew";
    EXPECT_GE(box.size.width, 120);
    // The middle of the drawn text is compared with the middle of the button; an OK aligned to the
    // start would be tens of pixels off.
    EXPECT_NEAR((left + right) / 2, box.left() + box.size.width / 2, 1);
}

TEST(ButtonInput, BadNumbersDrawAndUnknownIconsDrawNothing) {
    // The bytes FF and FE never occur in valid UTF-8, so this is a malformed label together with a
    // NaN width and a NaN rotation.
    ButtonWindow w([] {
        return ui::AnyElement(button("b", "\xFF\xFE odd")
                                  .with_icon("i-nothing-here")
                                  .with_trailing_icon("i-lucide-x")
                                  .with_label_width(std::numeric_limits<float>::quiet_NaN())
                                  .with_trailing_rotation(std::numeric_limits<float>::quiet_NaN()));
    });
    // NaN must not spread into the layout: the height is still Medium's 32.
    EXPECT_EQ(w.bounds("b").size.height, 32);
    // An unknown icon keeps the 20 px box of a Medium icon, so its place in the row is still
    // taken.
    EXPECT_EQ(w.bounds("i-nothing-here").size.width, 20) << "an empty box";
}

}  // namespace
}  // namespace vemo_ui::components::action
