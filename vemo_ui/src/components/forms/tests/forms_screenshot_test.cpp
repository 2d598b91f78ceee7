// Checkboxes and radio groups, light beside dark, drawn through SdlPlatform's window and compared
// with the reviewed PNGs.

#include <gtest/gtest.h>

#include <functional>
#include <iostream>

#include "ui/accessibility/text_dump.hpp"
#include "ui/renderer/tests/offscreen_frame.hpp"
#include "ui/renderer/tests/screenshot.hpp"
#include "ui/testing/element_harness.hpp"
#include "vemo_ui/src/components/forms/checkbox.hpp"
#include "vemo_ui/src/components/forms/radio_group.hpp"
#include "vemo_ui/src/components/providers/providers.hpp"
#include "vemo_ui/src/theme/design/theme.hpp"
#include "vemo_ui/src/theme/fonts/tests/bundled_text_system.hpp"

namespace vemo_ui::components::forms {
namespace {

using Half = std::function<ui::AnyElement(const std::string& prefix)>;

// The same content twice: in the light theme on the left, the dark one on the right.
ui::AnyElement light_and_dark(const Half& half, float width) {
    // Calls `half` once per theme with the prefix "l" or "d", which the content puts in front of
    // its element ids to keep the two copies apart. Each copy has its own provider scope and takes
    // half the width, 380 of 760 px.
    const auto light =
        std::make_shared<const theme::Theme>(theme::resolve_theme(theme::ThemeConfig{}, false));
    const auto dark = std::make_shared<const theme::Theme>(theme::resolve_theme(theme::ThemeConfig{}, true));
    ui::Div row = ui::div().size_full().flex();
    for (const auto& [prefix, theme] :
         {std::pair{std::string("l"), light}, std::pair{std::string("d"), dark}}) {
        row.child(providers::ProviderScope{
            std::make_shared<providers::ProviderContext>(),
            ui::div().w(ui::px(width / 2)).h_full().p(ui::px(12)).bg(theme->background()).child(half(prefix)),
            theme});
    }
    return row;
}

// Call it last in a test: GTEST_SKIP returns from this function only, so later statements of the
// caller would still run.
void compare(ui::testing::ElementHarness& t, ui::Size size, const char* file) {
    // Draws at scale 1 with the same bundled fonts that the harness gets for layout, so measured
    // text and drawn text agree.
    const auto frame =
        ui::testing::draw_offscreen(t.scene(), size, 1, theme::fonts::testing::bundled_text_system());
    // No frame could be drawn, so the test counts as skipped with the reason given; expectations
    // checked before this call still count.
    if (!frame) {
        GTEST_SKIP() << frame.error();
    }
    // The reference image comes from the reviewed directory, while the output directory is a
    // separate one.
    const auto result = ui::testing::compare_screenshot(
        *frame, std::filesystem::path(VEMO_FORMS_REVIEWED_DIR) / file, UI_SCREENSHOT_OUTPUT_DIR);
    EXPECT_TRUE(result.matched) << file << ": " << result.report;
    // Printed on success too, so the log shows how close the match was.
    std::cout << result.report << "\n";
}

TEST(FormsScreenshot, Checkboxes) {
    constexpr ui::Size kSize{760, 330};
    // Builds one theme's column. Every id starts with `p`, and new boxes must follow suit, or the
    // light and dark copies would share ids.
    const Half half = [](const std::string& p) -> ui::AnyElement {
        ui::Div sizes = ui::div().flex().items_center().gap(ui::px(10));
        for (CheckSize size : {CheckSize::ExtraSmall, CheckSize::Small, CheckSize::Medium, CheckSize::Large,
                               CheckSize::ExtraLarge}) {
            // The number of the size completes the id, as all five boxes carry the same label.
            sizes.child(Checkbox(p + "size" + std::to_string(static_cast<int>(size)), "Size")
                            .set_size(size)
                            .set_value(CheckState::Checked));
        }
        // The "ring" box has to stay the first focusable child, because the test sends a single
        // Tab and expects the ring there. That one Tab lands in the light half, which comes first.
        return ui::div()
            .flex_col()
            .gap(ui::px(8))
            .child(Checkbox(p + "ring", "Focused from the keyboard"))
            .child(std::move(sizes))
            .child(ui::div()
                       .flex()
                       .gap(ui::px(12))
                       .child(Checkbox(p + "off", "Off"))
                       .child(Checkbox(p + "on", "On").set_value(CheckState::Checked))
                       .child(Checkbox(p + "mixed", "Mixed").set_value(CheckState::Indeterminate))
                       .child(Checkbox(p + "error", "Error")
                                  .set_color(ColorRole::Error)
                                  .set_value(CheckState::Checked)))
            .child(Checkbox(p + "desktop", "Desktop shortcut")
                       .set_description("Adds an icon to the desktop")
                       .set_required())
            .child(ui::div()
                       .flex()
                       .gap(ui::px(8))
                       .child(Checkbox(p + "card", "Card").set_variant(CheckVariant::Card))
                       .child(Checkbox(p + "card-on", "Card, checked")
                                  .set_variant(CheckVariant::Card)
                                  .set_value(CheckState::Checked))
                       .child(Checkbox(p + "end", "At the end").set_indicator(IndicatorPosition::End)))
            .child(Checkbox(p + "disabled", "Disabled").set_disabled().set_value(CheckState::Checked))
            .child(Checkbox(p + "neutral", "Neutral card")
                       .set_variant(CheckVariant::Card)
                       .set_color(ColorRole::Neutral)
                       .set_value(CheckState::Checked));
    };
    // The builder refers to `half` by reference and runs again on each draw, so `half` must be
    // declared before the harness in order to outlive it.
    ui::testing::ElementHarness t([&](ui::Window&, ui::App&) { return light_and_dark(half, kSize.width); },
                                  kSize, {}, theme::fonts::testing::bundled_text_system());
    // The first box focused from the keyboard shows its ring.
    t.native().keystrokes("tab");
    // The key press changes focus; this draw brings the ring into the scene that compare() reads
    // below.
    t.draw();
    const std::string dump = ui::accessibility_text_dump(t.window().accessibility_tree());
    // A text check that does not depend on pixels: it still runs where no offscreen frame can be
    // drawn. The whole dump is shown on failure.
    EXPECT_NE(dump.find("check box \"Desktop shortcut\""), std::string::npos) << dump;
    std::cout << dump;
    compare(t, kSize, "checkboxes.png");
}

// Two described items with the first one selected, for the card and table variants. It sets
// neither legend nor accessible label, so these groups have no name.
RadioGroup group(const std::string& id, bool vertical, CheckVariant variant) {
    RadioGroup g(id);
    // The builders return an rvalue reference to `g` itself and nothing is moved from it here, so
    // `g` stays usable on the next lines.
    g.set_vertical(vertical).set_variant(variant).set_default_value(0);
    // Designated initialisers have to follow the order of declaration, so `width` comes before
    // `label`.
    g.add_item({.width = std::nullopt, .label = "Just me", .description = "Only for this account"});
    g.add_item({.width = std::nullopt, .label = "Everyone", .description = "All users of this PC"});
    return g;
}

TEST(FormsScreenshot, RadioGroups) {
    constexpr ui::Size kSize{1000, 560};
    const Half half = [](const std::string& p) -> ui::AnyElement {
        RadioGroup list(p + "list");
        // Index 1 selects "Everyone". The legend is needed for the required mark as well, because
        // the star is drawn inside the heading.
        list.set_legend("Install for").set_required().set_default_value(1);
        for (const char* label : {"Just me", "Everyone", "Nobody"}) {
            list.add_item({.width = std::nullopt, .label = label});
        }
        // Sets the flag on the stored item, so it must come after the loop has added all three;
        // "Nobody" then shows a disabled, unselected row.
        list.items[2].disabled = true;
        // Direction is given twice: RadioGroup::render reads the provider's locale for its arrow
        // keys, while rtl() on the surrounding div is set separately for the elements.
        auto rtl_scope = std::make_shared<providers::ProviderContext>();
        rtl_scope->locale = providers::ProviderLocale{"ar", providers::TextDirection::Rtl};
        return ui::div()
            .flex_col()
            .gap(ui::px(10))
            .child(std::move(list))
            .child(group(p + "card", false, CheckVariant::Card))
            .child(group(p + "table-h", false, CheckVariant::Table))
            .child(group(p + "table-v", true, CheckVariant::Table))
            .child(providers::ProviderScope{
                rtl_scope, ui::div().rtl().child(group(p + "table-rtl", false, CheckVariant::Table)),
                nullptr});
    };
    // No key is sent in this test, so the picture shows the groups without keyboard focus.
    ui::testing::ElementHarness t([&](ui::Window&, ui::App&) { return light_and_dark(half, kSize.width); },
                                  kSize, {}, theme::fonts::testing::bundled_text_system());
    const std::string dump = ui::accessibility_text_dump(t.window().accessibility_tree());
    // The list has no accessible label, so finding the group by this name shows that the legend is
    // used in its place.
    EXPECT_NE(dump.find("radio group \"Install for\""), std::string::npos) << dump;
    std::cout << dump;
    compare(t, kSize, "radio-groups.png");
}

}  // namespace
}  // namespace vemo_ui::components::forms
