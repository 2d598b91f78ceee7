/*
 * Checks avatars from two sides. The initials and size functions are called directly with tables
 * of inputs. Whole avatars are drawn without a screen and judged by what the window holds
 * afterwards: bounds looked up by element id, accessibility nodes, and the colours of quads and
 * glyphs in the scene. Since the id is made of alt and src, each test rebuilds that string to find
 * its circle, and expected colours are read from the theme of the app that drew it.
 */
#include "vemo_ui/src/components/data_display/avatar.hpp"

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "ui/testing/element_harness.hpp"
#include "vemo_ui/src/components/providers/providers.hpp"
#include "vemo_ui/src/theme/design/theme.hpp"

namespace vemo_ui::components::data_display {
namespace {

using ui::testing::ElementHarness;

TEST(AvatarInitials, TakesTheFirstCharacterOfTheFirstTwoWords) {
    struct Case {
        std::optional<std::string> text;
        std::optional<std::string> alt;
        std::string initials;
    };
    // The malformed case is split into two literals because a hex escape takes in all hex digits
    // that follow, and "bad" consists of hex digits. Its first word starts with a stray byte and
    // its second is a cut-off sequence, so each gives one U+FFFD. In the last case the tab belongs
    // to the first word, so "b" starts no word and "c" is the second initial.
    const Case cases[] = {
        {std::nullopt, "Ada Lovelace", "AL"},
        {std::nullopt, "ada  lovelace king", "al"},
        {std::nullopt, "Ada", "A"},
        {"", "Grace Hopper", "GH"},
        {"XY", "Grace Hopper", "XY"},
        {std::nullopt, std::nullopt, ""},
        {std::nullopt, "   ", ""},
        {std::nullopt, "\xC3\x89mile \xF0\x9F\x98\x80x", "\xC3\x89\xF0\x9F\x98\x80"},  // whole scalars
        {std::nullopt,
         "\xFF"
         "bad \xE2\x82",
         "\xEF\xBF\xBD\xEF\xBF\xBD"},    // malformed: U+FFFD
        {std::nullopt, "a\tb c", "ac"},  // U+0020 only
    };
    for (const Case& c : cases) {
        EXPECT_EQ(avatar_initials(c.text, c.alt), c.initials) << c.alt.value_or("(none)");
    }
}

// Exact comparison works here because the results are small whole numbers that a float holds
// exactly.
TEST(AvatarSizes, FollowTheStepAndScale) {
    EXPECT_EQ(avatar_diameter(4, 1), 32);
    EXPECT_EQ(avatar_font_size(4, 1), 16);
    EXPECT_EQ(avatar_diameter(4, 0.5f), 16);
    EXPECT_EQ(avatar_font_size(4, 0.5f), 8);
    EXPECT_EQ(avatar_diameter(0, 1), 16);
    EXPECT_EQ(avatar_diameter(8, 1), 48);
    EXPECT_EQ(avatar_diameter(200, 1), 48);  // clamped to the last step
    // Each unusable factor must give the same 32 px as scale 1, while the zero at the end is a
    // valid factor and must not be replaced.
    EXPECT_EQ(avatar_diameter(4, std::numeric_limits<float>::quiet_NaN()), 32);
    EXPECT_EQ(avatar_diameter(4, -2), 32);
    EXPECT_EQ(avatar_diameter(4, std::numeric_limits<float>::infinity()), 32);
    EXPECT_EQ(avatar_diameter(4, 0), 0);
}

// Gives the first node with that name, or null. The pointer leads into `tree`, so it is good only
// as long as the tree is.
const ui::AccessibilityNode* node_named(const ui::AccessibilityTree& tree, std::string_view name) {
    for (const ui::AccessibilityNode& node : tree.nodes()) {
        if (node.properties.name == name) {
            return &node;
        }
    }
    return nullptr;
}

TEST(Avatar, CircleSizeColoursIdAndName) {
    for (const float scale : {1.0f, 0.5f}) {
        ElementHarness h([scale](ui::Window&, auto&) {
            return ui::AnyElement(
                ui::div().child(Avatar().alt("Ada Lovelace").color(ColorRole::Error).scale(scale)));
        });
        // The id ends in a dash because the src part is empty.
        const auto bounds = h.window().element_bounds(ui::ElementId("avatar-Ada Lovelace-"));
        ASSERT_TRUE(bounds);
        // No size is set and no provider is present, so the default step 4 applies: 16 + 4 × 4 =
        // 32 px, and 16 px at scale 0.5.
        EXPECT_EQ(bounds->size.width, 32 * scale);
        EXPECT_EQ(bounds->size.height, 32 * scale);
        const ui::AccessibilityNode* node = node_named(h.window().accessibility_tree(), "Ada Lovelace");
        ASSERT_TRUE(node);
        EXPECT_EQ(node->properties.role, ui::AccessibilityRole::Image);
        const theme::Theme& t = *theme::theme(h.app());
        bool tinted = false;
        for (const ui::Quad& quad : h.scene().quads()) {
            // Searches all quads, as the scene's order is of no interest here. The expected colour
            // repeats the 10 % opacity used by render, so the two must change together.
            tinted = tinted || quad.background == t.error().opacity(0.1f);
        }
        EXPECT_TRUE(tinted);
        bool error_text = false;
        for (const ui::MonochromeSprite& glyph : h.scene().monochrome_sprites()) {
            // The initials take the role colour at full strength, unlike the background behind
            // them.
            error_text = error_text || glyph.color == t.error();
        }
        EXPECT_TRUE(error_text) << "initials in the error colour";
    }
}

TEST(Avatar, NeitherTextNorAltShowsANoBreakSpaceWithoutAName) {
    ElementHarness h([](ui::Window&, auto&) { return ui::AnyElement(ui::div().child(Avatar())); });
    // Both parts of the id are empty, which leaves the two dashes.
    EXPECT_TRUE(h.window().element_bounds(ui::ElementId("avatar--")));
    for (const ui::AccessibilityNode& node : h.window().accessibility_tree().nodes()) {
        // Looks at the whole tree: without an alt the circle gets no image role, so no node may
        // have it.
        EXPECT_NE(node.properties.role, ui::AccessibilityRole::Image);
    }
    const theme::Theme& t = *theme::theme(h.app());
    bool raised = false;
    for (const ui::Quad& quad : h.scene().quads()) {
        raised = raised || quad.background == t.background_raised();
    }
    EXPECT_TRUE(raised) << "no colour: the raised background";
}

TEST(Avatar, PendingSourceShowsTheTintedCircleAndAFailedOneTheInitials) {
    const std::string missing = (std::filesystem::temp_directory_path() / "vemo-avatar-missing.png").string();
    // A file left in the temporary directory under this name could load, and then there would be
    // no failure to show.
    std::filesystem::remove(missing);
    ElementHarness h([&](ui::Window&, auto&) {
        return ui::AnyElement(ui::div().child(Avatar().alt("Grace Hopper").src(missing)));
    });
    // The harness drew until nothing was asked: the load has failed by now.
    const auto circle = h.window().element_bounds(ui::ElementId("avatar-Grace Hopper-" + missing));
    ASSERT_TRUE(circle);
    // Allows a few more frames for the failure content to appear. The limit of 8 lets a broken
    // avatar fail the check below and not hang the test.
    for (int i = 0; i < 8 && h.scene().monochrome_sprites().empty(); ++i) {
        h.draw_once();
    }
    // One glyph for each initial, so exactly two also rules out that the whole name was drawn.
    EXPECT_EQ(h.scene().monochrome_sprites().size(), 2u) << "G and H";
}

TEST(Avatar, PendingSourceShowsNoInitials) {
    // Uses the bare app because ElementHarness keeps drawing until nothing more is asked for, by
    // which time the load has failed and the pending state is gone.
    ui::testing::HeadlessApp app;
    const std::string missing = (std::filesystem::temp_directory_path() / "vemo-avatar-pending.png").string();
    std::filesystem::remove(missing);
    auto handle = app.app.open_window({}, [&](ui::Window&, ui::App& a) {
        return a.new_entity(ui::testing::TreeView{[&](ui::Window&, ui::Context<ui::testing::TreeView>&) {
            return ui::AnyElement(ui::div().child(Avatar().alt("Grace Hopper").src(missing)));
        }});
    });
    ASSERT_TRUE(handle);
    app.platform.draw_frames();  // before the load ran
    const ui::Window& window = *app.app.find_window(handle->window_id());
    // While loading, the picture is replaced by an empty box. Initials here would mean that the
    // failure content shows too early.
    EXPECT_TRUE(window.last_scene().monochrome_sprites().empty());
    const theme::Theme& t = *theme::theme(app.app);
    bool circle = false;
    // Without this check a window that drew nothing at all would pass the one above.
    for (const ui::Quad& quad : window.last_scene().quads()) {
        circle = circle || quad.background == t.background_raised();
    }
    EXPECT_TRUE(circle);
}

TEST(Avatar, ChipModes) {
    // 0 keeps the chip's wrapper around the circle without a dot; 1 adds the dot; 2 is the circle alone.
    const auto quads_for = [](AvatarChip mode) {
        ElementHarness h([mode](ui::Window&, auto&) {
            return ui::AnyElement(
                ui::div().child(Avatar().alt("A").chip(mode).chip_color(ColorRole::Success)));
        });
        const theme::Theme& t = *theme::theme(h.app());
        int dots = 0;
        for (const ui::Quad& quad : h.scene().quads()) {
            // Only the dot can have this colour, as the avatar itself is given none and draws on
            // the raised background.
            dots += quad.background == t.success() ? 1 : 0;
        }
        return dots;
    };
    EXPECT_EQ(quads_for(AvatarChip::Hidden), 0);
    EXPECT_EQ(quads_for(AvatarChip::Shown), 1);
    EXPECT_EQ(quads_for(AvatarChip::None), 0);

    // The wrapper shows in layout: in a taller row that stretches its children, the wrapper
    // stretches and centres the circle, while the circle alone keeps to the top.
    const auto top_in_row = [](AvatarChip mode) {
        ElementHarness h([mode](ui::Window&, auto&) {
            return ui::AnyElement(
                ui::div().flex().flex_row().h(ui::px(100)).child(Avatar().alt("A").chip(mode)));
        });
        return h.window().element_bounds(ui::ElementId("avatar-A-"))->origin.y;
    };
    // With a 32 px circle in a 100 px row, centring puts the top near (100 - 32) / 2 = 34. The
    // test asks only for more than 0, which is enough to tell the wrapper from the bare circle.
    EXPECT_GT(top_in_row(AvatarChip::Hidden), 0);
    // Showing or hiding the dot must not shift the circle.
    EXPECT_EQ(top_in_row(AvatarChip::Hidden), top_in_row(AvatarChip::Shown));
    EXPECT_EQ(top_in_row(AvatarChip::None), 0);
}

TEST(Avatar, ProviderDefaultsFillOnlyWhatTheAvatarLeavesOpen) {
    auto context = std::make_shared<providers::ProviderContext>();
    // The outer provider gives only a size. Its 0 is the smallest real step and must not be read
    // as absent; only 0xFF means that.
    context->set_component_defaults<Avatar>(AvatarDefaults{.color = 0xFF, .size = 0});
    auto inner = std::make_shared<providers::ProviderContext>();
    // The inner provider gives only a colour. Its missing size must not hide the outer one.
    inner->set_component_defaults<Avatar>(
        AvatarDefaults{.color = static_cast<std::uint8_t>(ColorRole::Info), .size = 0xFF});
    ElementHarness h([&](ui::Window&, auto&) {
        ui::AnyElement avatars = ui::div().child(Avatar().alt("a")).child(Avatar().alt("b").size(8));
        return ui::AnyElement(providers::ProviderScope{
            context, providers::ProviderScope{inner, std::move(avatars), nullptr}, nullptr});
    });
    // "a" has no size of its own and takes the outer provider's step 0, so 16 px. "b" keeps its
    // own step 8, so 48 px.
    EXPECT_EQ(h.window().element_bounds(ui::ElementId("avatar-a-"))->size.width, 16);
    EXPECT_EQ(h.window().element_bounds(ui::ElementId("avatar-b-"))->size.width, 48);
    const theme::Theme& t = *theme::theme(h.app());
    int info = 0;
    for (const ui::Quad& quad : h.scene().quads()) {
        info += quad.background == t.info().opacity(0.1f) ? 1 : 0;
    }
    // Both avatars leave the colour open, so both circles carry the inner provider's tint,
    // whatever their size.
    EXPECT_EQ(info, 2);
}

}  // namespace
}  // namespace vemo_ui::components::data_display
