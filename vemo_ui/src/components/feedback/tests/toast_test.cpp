/*
 * Renders toast records in a headless harness and checks what comes out: glyphs, icons, quads,
 * shadows, element bounds, accessibility nodes and callbacks. Most tests give ToastHarness a
 * builder that fills a nearly empty record, then read the drawn scene by theme colour, so a text
 * is recognised by the colour it is painted in. Initials, accent colours and shadow lists are also
 * checked by calling their functions directly. Events go through the harness's native window and
 * clicks on element ids. A change of focus shows only after another draw, so the focus tests focus
 * first, draw, and then look or type.
 */
#include "vemo_ui/src/components/feedback/toast.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <variant>

#include "ui/text/fixed_text_system.hpp"
#include "vemo_ui/src/components/feedback/tests/component_harness.hpp"
#include "vemo_ui/src/components/feedback/tests/scene_probe.hpp"
#include "vemo_ui/src/components/icon/registry.hpp"
#include "vemo_ui/src/components/providers/providers.hpp"

namespace vemo_ui::components::feedback {
namespace {

using testing::glyph_text;

// The harness is 384 wide, which is where the 384 - 16 edges in the layout test come from: the
// card fills that width and has 16 px of padding.
struct ToastHarness : testing::ComponentHarness {
    explicit ToastHarness(std::function<ui::AnyElement()> build) : ComponentHarness(384, std::move(build)) {}
    // The glyphs of one colour, each with the weight of its face.
    std::vector<std::pair<char, std::uint16_t>> weighted_glyphs(ui::Hsla color) {
        // The cast is unchecked: it needs the harness's app to run on the fixed text system, which
        // can turn a glyph's font id back into the face and its weight.
        auto& faces = static_cast<ui::FixedTextSystem&>(harness.app().text_system());
        std::vector<std::pair<char, std::uint16_t>> found;
        for (const ui::MonochromeSprite& sprite : scene().monochrome_sprites()) {
            const auto* glyph = std::get_if<ui::GlyphSpriteKey>(&sprite.key);
            // Ids from 0x80 up are left out because they would not fit a char as ASCII. Icons are
            // sprites too, but hold another key type, so get_if skips them.
            if (glyph != nullptr && sprite.color == color && glyph->glyph_id < 0x80) {
                found.emplace_back(static_cast<char>(glyph->glyph_id), faces.font(glyph->font).weight.value);
            }
        }
        // The pairs stay in paint order, so a test can compare the whole list and notice a glyph
        // that is missing, extra or out of place.
        return found;
    }
};

// Texts in a record are held by shared pointer, so a handler can keep one after the record itself
// has been consumed by rendering.
SharedText shared(std::string text) {
    return std::make_shared<const std::string>(std::move(text));
}

// Only the id is set. Each test adds just the fields it is about, and everything else stays at the
// record's own defaults.
Toast toast(std::string id = "saved") {
    Toast record;
    record.id = shared(std::move(id));
    return record;
}

// The prefix test is exact and case-sensitive. Whatever fails it is treated as a name, so an
// upper-case scheme gives initials instead of a picture.
TEST(ToastAvatar, OnlyAnAddressInLowerCaseNamesAnImage) {
    struct Case {
        const char* avatar;
        bool address;
        const char* initials;  // of a text that is no address
    };
    // The rejected texts have none of the word separators (hyphen, underscore, dot, white space),
    // so the colon and slashes stay inside the single word.
    const Case cases[] = {
        {"https://example.test/a.png", true, ""},
        {"http://example.test/a.png", true, ""},
        // One word each (no separator in them): one initial.
        {"HTTPS://example/a", false, "H"},
        {"ftp://example/file", false, "F"},
        {"http:/", false, "H"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.avatar);
        EXPECT_EQ(is_avatar_address(c.avatar), c.address);
        // Capturing the case by reference is fine here, since the harness ends with the same loop
        // pass.
        ToastHarness shown([&] {
            Toast record = toast();
            record.avatar = c.avatar;
            return record;
        });
        // The Avatar's circle is named after its source; the initials box is a plain text.
        const auto picture = shown.window().element_bounds(ui::ElementId(std::string("avatar--") + c.avatar));
        // Checking both ways matters: an address must produce the picture element, and a name must
        // not.
        EXPECT_EQ(picture.has_value(), c.address);
        if (!c.address) {
            EXPECT_EQ(glyph_text(shown.scene(), shown.theme()->text_soft()), c.initials);
        }
    }
}

// Texts of one or two characters are upper-cased whole, while longer ones are cut to the first
// letters of two words. Both ways end in the full case mapping, which can lengthen the text.
TEST(ToastAvatar, InitialsTakeTheFirstTwoWordsUpperCasedByTheFullMapping) {
    // "ox" has two characters and stays whole, but "alpha" has five and gives only A. "--_" has
    // three, all separators, so no word starts and the result is empty. In "a.b.c" the scan stops
    // after the second word, so c is not reached. The zero-width space in the "by z" case belongs
    // to the first word, which leaves X and Z.
    const std::pair<const char*, const char*> cases[] = {
        {"red fox", "RF"},
        {"blue-green sea", "BG"},
        {"ox", "OX"},
        {"alpha", "A"},
        {"a.b.c", "AB"},
        {"--_", ""},
        {"\u00df", "SS"},
        {"", ""},
        {"ann\u3000lee", "AL"},   // the ideographic space is white space
        {"\u00dfe\tzed", "SSZ"},  // a tab too; the sharp s becomes two letters
        {"x\u200by z", "XZ"},     // a zero-width space is not
        {"_under_score", "US"},
    };
    for (const auto& [avatar, initials] : cases) {
        SCOPED_TRACE(avatar);
        EXPECT_EQ(toast_initials(avatar), initials);
    }
}

// An avatar that is set but empty still counts as an avatar: the record's optional decides, not
// the length of its text.
TEST(ToastAvatar, TheAvatarWinsOverTheIconAndAnEmptyTextGivesAnEmptyBox) {
    ToastHarness both([] {
        Toast record = toast();
        record.icon = "i-lucide-check";
        record.avatar = "Ann Lee";
        return record;
    });
    // No icon sprite at all may be left, even though the record names one; the two never share the
    // leading place.
    EXPECT_TRUE(both.icons().empty());
    EXPECT_EQ(glyph_text(both.scene(), both.theme()->text_soft()), "AL");
    ToastHarness empty([] {
        Toast record = toast();
        record.avatar = "";
        return record;
    });
    EXPECT_EQ(glyph_text(empty.scene(), empty.theme()->text_soft()), "");
    // The empty glyph text above would also hold if nothing were drawn, so the raised background
    // is what proves the box is there.
    EXPECT_NE(testing::find_quad(empty.scene(), empty.theme()->background_raised()), nullptr) << "the box";
}

// The accessibility node takes its name from the title and its description from the description.
// With no title, the description moves up to be the name.
TEST(ToastText, LabelsAreTheFlatTextsAndADescriptionAloneHasNoMargin) {
    ToastHarness runs([] {
        Toast record = toast();
        // The trailing space belongs to the first run. Runs are joined with nothing between them,
        // so "Saved " and "draft" read as "Saved draft".
        record.title =
            ToastText::runs({{shared("Saved "), {}, false}, {shared("draft"), ColorRole::Error, true}});
        record.description = ToastText::runs({{shared("to "), {}, false}, {shared("Documents"), {}, true}});
        return record;
    });
    const ui::AccessibilityNode* node = runs.find(ui::AccessibilityRole::Status);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->properties.name, "Saved draft");
    EXPECT_EQ(node->properties.description, "to Documents");

    // This harness is the yardstick: the same word as a title, whose top the lone description has
    // to match.
    ToastHarness titled([] {
        Toast record = toast();
        record.title = ToastText::plain("Words");
        return record;
    });
    ToastHarness alone([] {
        Toast record = toast();
        record.description = ToastText::plain("Words");
        return record;
    });
    const ui::AccessibilityNode* only = alone.find(ui::AccessibilityRole::Status);
    ASSERT_NE(only, nullptr);
    EXPECT_EQ(only->properties.name, "Words");
    // The description must be absent, not merely empty, or the same words would be announced
    // twice.
    EXPECT_FALSE(only->properties.description.has_value());
    // Alone, the description starts where a title would: no margin above it.
    EXPECT_EQ(alone.glyph_top(alone.theme()->text_soft()), titled.glyph_top(titled.theme()->text_strong()));
}

// Four runs of two bytes each cover bytes 0-2, 2-4, 4-6 and 6-8 of "abcdefgh". A highlight that
// slipped by one run would put a letter in the wrong colour or weight list.
TEST(ToastText, RunsAreHighlightsOverTheirOwnBytes) {
    ToastHarness shown([] {
        Toast record = toast();
        record.description = ToastText::runs({
            {shared("ab"), {}, false},
            {shared("cd"), ColorRole::Neutral, false},
            {shared("ef"), {}, true},
            {shared("gh"), ColorRole::Error, true},
        });
        return record;
    });
    // Each list below is picked by colour, so together the three checks also show that no letter
    // is painted in two of these colours.
    const auto current = shown.theme();
    // A run without colour or weight keeps the element's; neutral is the strong text colour; a bold
    // run without colour keeps the element's colour at 700.
    using Glyphs = std::vector<std::pair<char, std::uint16_t>>;
    EXPECT_EQ(shown.weighted_glyphs(current->text_soft()),
              (Glyphs{{'a', 400}, {'b', 400}, {'e', 700}, {'f', 700}}));
    EXPECT_EQ(shown.weighted_glyphs(current->text_strong()), (Glyphs{{'c', 400}, {'d', 400}}));
    EXPECT_EQ(shown.weighted_glyphs(current->error()), (Glyphs{{'g', 700}, {'h', 700}}));
}

// Where the actions go depends on the orientation: inside the text column when vertical, in a
// trailing group beside it when horizontal.
TEST(ToastLayout, VerticalActionsSitUnderTheTextAndNoTrailingGroupIsLeftEmpty) {
    // The builder copies its parameters because it travels inside the returned harness, after this
    // call's own variables are gone.
    const auto drawn = [](ToastOrientation orientation, bool close) {
        auto shown = std::make_unique<ToastHarness>([=] {
            Toast record = toast();
            record.title = ToastText::plain("Title");
            record.orientation = orientation;
            record.actions.push_back(ToastAction{.label = "Undo"});
            if (close) {
                record.close = ToastClose{};
            }
            return record;
        });
        return shown;
    };
    const auto vertical = drawn(ToastOrientation::Vertical, false);
    const auto action = vertical->window().element_bounds(ui::ElementId("action-0"));
    ASSERT_TRUE(action.has_value());
    // Under the title (16 px padding, a 20 px line), 10 px below it, at the column's start.
    EXPECT_EQ(action->origin.y, 16 + 20 + 10);
    // With no avatar or icon, the column starts right at the 16 px padding; an empty leading part
    // would have moved it by the 10 px gap.
    EXPECT_EQ(action->origin.x, 16);
    const auto horizontal = drawn(ToastOrientation::Horizontal, true);
    const auto beside = horizontal->window().element_bounds(ui::ElementId("action-0"));
    const auto close = horizontal->window().element_bounds(ui::ElementId("close"));
    ASSERT_TRUE(beside && close);
    // The close button comes last in the trailing group, so its right edge touches the padding at
    // 384 - 16 = 368, and the action ends before it.
    EXPECT_EQ(close->right(), 384 - 16);
    EXPECT_LT(beside->right(), close->left());
    // Horizontal without actions or close: the text column reaches the padding.
    ToastHarness bare([] {
        // Forty times "ab " is 120 characters, far more than one line holds, so the title wraps
        // and its widest line shows how wide the column really is.
        Toast record = toast();
        std::string words;
        for (int i = 0; i < 40; ++i) {
            words += "ab ";
        }
        record.title = ToastText::plain(words);
        return record;
    });
    float right = 0;
    for (const ui::MonochromeSprite& sprite : bare.scene().monochrome_sprites()) {
        right = std::max(right, sprite.bounds.right());
    }
    // The rightmost glyph has to end between 360 and 368. Beyond 368 the text would run into the
    // padding; at 360 or less, an empty trailing group or its gap might be taking up room.
    EXPECT_LE(right, 384 - 16);
    EXPECT_GT(right, 384 - 16 - 8) << "the first line fills the column";
}

// The helper returns nothing when there is no progress node. Otherwise it gives the node's value
// and whether a quad in the neutral fill was drawn.
TEST(ToastBar, DrawnOnlyAboveZeroWithTheValueInHundredths) {
    const auto bar = [](std::optional<float> value, std::optional<ColorRole> color) {
        ToastHarness shown([=] {
            Toast record = toast();
            record.title = ToastText::plain("Title");
            record.color = ColorRole::Neutral;
            record.progress_color = color;
            record.progress_value = value;
            return record;
        });
        // A missing bar and a bar without a value stay distinct: the first gives an empty
        // optional, the second -1, which matches no expected value.
        const ui::AccessibilityNode* node = shown.find(ui::AccessibilityRole::ProgressIndicator);
        return node == nullptr
                   ? std::optional<std::pair<double, bool>>()
                   : std::pair{
                         node->properties.value.value_or(-1),
                         testing::find_quad(shown.scene(), shown.theme()->background_inverse()) != nullptr};
    };
    // Both an unset value and an exact zero leave the bar out, not just at zero length.
    EXPECT_FALSE(bar(std::nullopt, {}).has_value());
    EXPECT_FALSE(bar(0.0f, {}).has_value());
    // Neutral paints the bar's neutral fill; a bar colour of its own replaces the toast's.
    EXPECT_EQ(bar(0.5f, {}), (std::pair{50.0, true}));
    // The toast stays neutral here, so the missing neutral fill shows that the bar's own colour
    // won. The value is still 0.5 * 100 = 50.
    EXPECT_EQ(bar(0.5f, ColorRole::Success), (std::pair{50.0, false}));
}

// Neutral has no colour of its own, so text and ring fall back to different theme colours, while a
// role such as Error uses its own for the accent.
TEST(ToastColors, NeutralUsesTheStrongTextAndTheInverseBackground) {
    const theme::Theme t = theme::resolve_theme(theme::default_theme_config(), false);
    EXPECT_EQ(toast_accent_color(t, ColorRole::Neutral), t.text_strong());
    EXPECT_EQ(toast_ring_color(t, ColorRole::Neutral), t.background_inverse());
    EXPECT_EQ(toast_accent_color(t, ColorRole::Error), t.error());
    const auto focused = toast_shadows(t, t.background_inverse(), true);
    // The order is fixed: two soft drop shadows first, then either two focus rings or one border
    // line. The indexes below rely on it.
    ASSERT_EQ(focused.size(), 4u);
    EXPECT_EQ(focused[2], (ui::BoxShadow{t.background_inverse(), {0, 0}, 0, 1, false}));
    EXPECT_EQ(focused[3], (ui::BoxShadow{t.background_inverse().opacity(0.25f), {0, 0}, 0, 3, false}));
    const auto resting = toast_shadows(t, t.background_inverse(), false);
    ASSERT_EQ(resting.size(), 3u);
    EXPECT_EQ(resting[0], (ui::BoxShadow{ui::hsla(0, 0, 0, 0.1f), {0, 10}, 15, -3, false}));
    EXPECT_EQ(resting[2], (ui::BoxShadow{t.border(), {0, 0}, 0, 1, false}));

    // The second half checks the same colours in a drawn toast, where the icon takes the accent
    // and the rings appear only with focus.
    ui::FocusHandle focus = ui::FocusHandle::create();
    ToastHarness shown([&] {
        Toast record = toast();
        record.icon = "i-lucide-info";
        record.color = ColorRole::Neutral;
        record.focus_handle = focus;
        return record;
    });
    ASSERT_EQ(shown.icons().size(), 1u);
    EXPECT_EQ(shown.icons().front()->color, shown.theme()->text_strong());
    // The quarter-opacity ring is the one to look for, since it exists only in the focused list.
    const auto ring_drawn = [&] {
        return std::ranges::any_of(shown.scene().shadows(), [&](const ui::Shadow& s) {
            return s.color == shown.theme()->background_inverse().opacity(0.25f);
        });
    };
    EXPECT_FALSE(ring_drawn());
    focus.focus(shown.window());
    // Focus is read while the toast renders, so the ring cannot show until this draw.
    shown.harness.draw();
    EXPECT_TRUE(ring_drawn());
}

// Values from nested scopes are merged field by field. They apply only where the record's explicit
// flag is off, whatever value the field already holds.
TEST(ToastDefaults, AProviderColourReplacesOnlyAColourTheAuthorDidNotChoose) {
    const auto icon_color = [](bool explicit_color) {
        providers::ProviderContext inner;
        // 2 and 255 are the values that mean "not set" for orientation and colour, so this scope
        // is present but decides nothing.
        inner.set_component_defaults<Toast>(ToastDefaults{2, 255});
        providers::ProviderContext outer;
        outer.set_component_defaults<Toast>(ToastDefaults{1, 5});
        auto inner_handle = std::make_shared<const providers::ProviderContext>(std::move(inner));
        auto outer_handle = std::make_shared<const providers::ProviderContext>(std::move(outer));
        ToastHarness shown([=] {
            Toast record = toast();
            record.icon = "i-lucide-info";
            record.color = ColorRole::Success;
            record.color_explicit = explicit_color;
            // The scope nearest to the toast is asked first, and the outer one fills in what it
            // left open.
            return providers::ProviderScope{
                outer_handle, providers::ProviderScope{inner_handle, std::move(record), nullptr}, nullptr};
        });
        const auto icons = shown.icons();
        return std::pair{shown.theme(), icons.empty() ? ui::Hsla{} : icons.front()->color};
    };
    // The inner scope sets nothing, so the outer one's error (5) stands.
    const auto [t, replaced] = icon_color(false);
    EXPECT_EQ(replaced, t->error());
    // With the flag on, the record's Success colour survives the outer scope's error.
    const auto [same, kept] = icon_color(true);
    EXPECT_EQ(kept, same->success());
}

// An outer element counts the keys and clicks that get past the toast, while the callbacks log
// their order in one list.
TEST(ToastCallbacks, EscapeCloseAndActionsStopTheEventAndCallWhatIsGiven) {
    std::vector<std::string> calls;
    int outer_keys = 0;
    int outer_clicks = 0;
    ui::FocusHandle focus = ui::FocusHandle::create();
    const auto build = [&](bool with_close_callback) {
        // The flag is captured by value because the returned builder outlives this call; the
        // counters, the log and the focus handle belong to the test and are shared by reference.
        return [&, with_close_callback] {
            Toast record = toast("t1");
            record.title = ToastText::plain("Title");
            record.close = ToastClose{};
            record.focus_handle = focus;
            record.actions.push_back(
                ToastAction{.on_click = std::make_shared<const ToastActionCallback>(
                                [&](ui::Window&, ui::App&) { calls.push_back("action"); }),
                            .label = "Undo",
                            .close = true});
            if (with_close_callback) {
                record.on_close = std::make_shared<const ToastCallback>(
                    [&](const std::string& id, ui::Window&, ui::App&) { calls.push_back("close " + id); });
            }
            // This wrapper listens for both kinds of event, so a counter that stays at zero means
            // the toast stopped the event on its way out.
            return ui::div()
                .id("around")
                .track_focus(ui::FocusHandle::create())
                .on_key_down([&](const ui::KeyDownEvent&, ui::Window&, ui::App&) { ++outer_keys; })
                .on_click([&](const ui::ClickEvent&, ui::Window&, ui::App&) { ++outer_clicks; })
                .child(std::move(record));
        };
    };
    ToastHarness with(build(true));
    focus.focus(with.window());
    // The toast is drawn again with the focus in place before keys are sent to it.
    with.harness.draw();
    with.harness.native().keystrokes("escape");
    with.harness.native().keystrokes("a");
    with.harness.click(ui::ElementId("close"));
    with.harness.click(ui::ElementId("action-0"));
    // Escape gives the first "close t1" and the close button the second. The action then logs
    // "action" before the third, because its own handler runs before the close. The letter key
    // logs nothing.
    EXPECT_EQ(calls, (std::vector<std::string>{"close t1", "close t1", "action", "close t1"}));
    EXPECT_EQ(outer_keys, 1) << "only the other key passes on";
    EXPECT_EQ(outer_clicks, 0);
    const ui::AccessibilityNode* button = with.find(ui::AccessibilityRole::Button);
    ASSERT_NE(button, nullptr);

    // Without on_close: Escape and the close button still stop there, and nothing else happens.
    calls.clear();
    // The first half left this counter at 1; the click counter was just checked to be 0 and needs
    // no reset.
    outer_keys = 0;
    ToastHarness without(build(false));
    focus.focus(without.window());
    without.harness.draw();
    without.harness.native().keystrokes("escape");
    without.harness.click(ui::ElementId("close"));
    // The action button is not clicked in this half, so an empty log means neither Escape nor the
    // close button called anything.
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(outer_keys, 0);
    EXPECT_EQ(outer_clicks, 0);
}

// The close button's label, icon and colour come from different places: a translation key, the
// record's close_icon and the record's close settings.
TEST(ToastCloseButton, SaysCloseFromTheToastKeyWithTheDefaultOrItsOwnIcon) {
    ToastHarness shown([] {
        Toast record = toast();
        record.close = ToastClose{.round = true, .variant = 4, .color = ColorRole::Error};
        record.close_icon = "i-lucide-circle-x";
        return record;
    });
    const ui::AccessibilityNode* button = shown.find(ui::AccessibilityRole::Button);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->properties.name, "Close");
    const auto drawn = shown.icons();
    // The record has no icon of its own, so the single sprite must be the close button's.
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(std::get<ui::SvgSpriteKey>(drawn.front()->key).svg,
              icon::lookup_icon_svg(shown.harness.app(), "i-lucide-circle-x"));
    // The colour given in ToastClose reaches the icon, independently of the toast's own colour.
    EXPECT_EQ(drawn.front()->color, shown.theme()->error());
}

}  // namespace
}  // namespace vemo_ui::components::feedback
