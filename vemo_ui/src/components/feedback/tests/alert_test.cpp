/*
 * Checks the alert by what it paints, lays out and exposes for accessibility, and calls its label,
 * colour and radius helpers directly. A painted case hands AlertHarness a closure that builds the
 * record, then reads the scene, the element bounds, the icons or the accessibility node. Text and
 * panels are looked up by colour, so such a case first takes the theme from a harness it has
 * drawn. Lambdas that draw inside a case return copied values, because their harness dies when
 * they return.
 */
#include "vemo_ui/src/components/feedback/alert.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <variant>

#include "vemo_ui/src/components/feedback/tests/component_harness.hpp"
#include "vemo_ui/src/components/feedback/tests/scene_probe.hpp"
#include "vemo_ui/src/components/providers/providers.hpp"

namespace vemo_ui::components::feedback {
namespace {

using testing::glyph_text;

// Passes 360 as the width; the right-edge checks rely on it, expecting 360 - 16 = 344 once the
// padding is taken off. A case that needs the node asserts that it is not null before reading it.
struct AlertHarness : testing::ComponentHarness {
    explicit AlertHarness(std::function<ui::AnyElement()> build) : ComponentHarness(360, std::move(build)) {}
    const ui::AccessibilityNode* node() { return find(ui::AccessibilityRole::Alert); }
};

// Uses one id for every record, which works because each harness draws a single alert. An omitted
// description stays absent, which is not the same as an empty string.
Alert alert(std::string title, std::optional<std::string> description = std::nullopt) {
    Alert record("failure", std::move(title));
    record.description = std::move(description);
    return record;
}

TEST(AlertLabel, TitleColonDescriptionOrWhicheverIsThere) {
    EXPECT_EQ(alert_label("Install failed", std::string("Disk full.")), "Install failed: Disk full.");
    EXPECT_EQ(alert_label("", std::string("Disk full.")), "Disk full.");
    EXPECT_EQ(alert_label("Install failed", std::nullopt), "Install failed");
    // The direct calls cover the joining rule; this drawn alert shows that the accessibility
    // node's name follows it too.
    AlertHarness shown([] { return alert("T", "D"); });
    ASSERT_NE(shown.node(), nullptr);
    EXPECT_EQ(shown.node()->properties.name, "T: D");
}

TEST(Alert, AnEmptyTitleShowsNoTitleRowAndNoMarginAboveTheDescription) {
    AlertHarness titled([] { return alert("Title", "Words"); });
    AlertHarness untitled([] { return alert("", "Words"); });
    const ui::Hsla on_inverse = titled.theme()->text_on_inverse();  // solid primary: text on inverse
    // The probe joins the glyphs of one colour, so title and description come back as one run: the
    // missing "Title" below proves that no title text was painted.
    EXPECT_EQ(glyph_text(titled.scene(), on_inverse), "TitleWords");
    EXPECT_EQ(glyph_text(untitled.scene(), on_inverse), "Words");
    // The untitled description starts where the title would, 16 px padding down.
    EXPECT_EQ(untitled.glyph_top(on_inverse), titled.glyph_top(on_inverse));
}

TEST(Alert, TheAvatarWinsOverTheIconAndTheIconIsAtLeastOnePixel) {
    AlertHarness both([] {
        Alert record = alert("Title");
        record.icon = "i-lucide-circle-alert";
        record.avatar = data_display::Avatar().alt("Ann Lee");
        return record;
    });
    // The record sets both an icon and an avatar, so an empty icon list together with the initials
    // "AL" shows which one was dropped.
    EXPECT_TRUE(both.icons().empty()) << "only the avatar";
    EXPECT_NE(testing::all_glyph_text(both.scene()).find("AL"), std::string::npos) << "the avatar's initials";
    // Draws an alert with the given icon size and returns the size actually painted.
    const auto icon_of = [](float size) {
        AlertHarness shown([size] {
            Alert record = alert("Title");
            record.icon = "i-lucide-circle-alert";
            record.icon_size = size;
            return record;
        });
        const auto icons = shown.icons();
        EXPECT_EQ(icons.size(), 1u);
        // A failed expectation does not end the lambda, so an empty list needs its own result
        // here; calling front() on it would be undefined.
        return icons.empty() ? ui::Size{} : icons.front()->bounds.size;
    };
    // Half a pixel is raised to 1 while 20 passes unchanged. Not-a-number has its own check
    // because every ordered comparison with it is false, so a careless minimum could let it
    // through.
    EXPECT_EQ(icon_of(0.5f), (ui::Size{1, 1}));
    EXPECT_EQ(icon_of(std::numeric_limits<float>::quiet_NaN()), (ui::Size{1, 1}));
    EXPECT_EQ(icon_of(20), (ui::Size{20, 20}));
}

TEST(Alert, ActionsAreDrawnAtTheSmallestSizeInTheColumnOrAtTheEnd) {
    // Draws one alert with a single "retry" action and returns that button's bounds. The result is
    // dereferenced unchecked, so the button has to be drawn in both orientations.
    const auto button_bounds = [](Orientation orientation, action::ButtonSize size) {
        AlertHarness shown([=] {
            Alert record = alert("Title", "Words");
            record.orientation = orientation;
            record.actions.push_back(std::move(action::Button("retry", "Retry").with_size(size)));
            return record;
        });
        return *shown.harness.window().element_bounds(ui::ElementId("retry"));
    };
    const ui::Bounds large = button_bounds(Orientation::Vertical, action::ButtonSize::ExtraLarge);
    const ui::Bounds small = button_bounds(Orientation::Vertical, action::ButtonSize::ExtraSmall);
    // The caller asks for the extra large and the extra small size, yet both come out alike: the
    // alert overrides the size of its actions.
    EXPECT_EQ(large.size, small.size);
    // Vertical: under the text, at the column's start (after the 16 px padding).
    EXPECT_EQ(large.origin.x, 16);
    // 16 + 20 + 4 = 40 separates the two layouts: the vertical button starts below that height,
    // the horizontal one above it.
    EXPECT_GT(large.origin.y, 16 + 20 + 4);
    // Horizontal: at the end of the row, beside the text.
    const ui::Bounds end = button_bounds(Orientation::Horizontal, action::ButtonSize::Medium);
    // The button's right edge stops at the padding, at 344.
    EXPECT_EQ(end.right(), 360 - 16);
    EXPECT_LT(end.origin.y, 16 + 20 + 4);
}

TEST(Alert, HorizontalWithoutActionsOrCloseHasNoTrailingBox) {
    // Without a trailing box the text column reaches the padding; a long description wraps at it.
    const auto right_edge = [](bool with_close) {
        AlertHarness shown([with_close] {
            Alert record = alert("Title");
            record.orientation = Orientation::Horizontal;
            if (with_close) {
                record.close = CloseButton{};
            }
            return record;
        });
        return shown.harness.window().element_bounds(ui::ElementId("close"));
    };
    EXPECT_FALSE(right_edge(false).has_value());
    ASSERT_TRUE(right_edge(true).has_value());
    EXPECT_EQ(right_edge(true)->right(), 360 - 16);
}

TEST(Alert, TheCloseButtonTakesTheCloseIconAndHandlerOnlyWhenGiven) {
    // Both counters are captured by reference, so they are declared before the harness whose
    // handlers write to them.
    int closed = 0;
    int parent = 0;
    AlertHarness shown([&] {
        Alert record = alert("Title");
        record.close = CloseButton{};
        record.close_icon = "i-lucide-circle-x";
        record.on_close = std::make_shared<const Alert::CloseHandler>([&](ui::Window&, ui::App&) { ++closed; });
        // The clickable parent exists to catch a click that travels on: closed at 1 with parent at
        // 0 means the close button handled it and stopped it there.
        return ui::div().id("around").on_click([&](const ui::ClickEvent&, ui::Window&, ui::App&) { ++parent; }).child(
            std::move(record));
    });
    shown.harness.click(ui::ElementId("close"));
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(parent, 0);
    const auto drawn = shown.icons();
    ASSERT_EQ(drawn.size(), 1u);
    // std::get throws if the sprite was made from anything but an SVG. The key is then compared
    // with the registry's entry for the requested name, which tells the caller's icon from any
    // other cross.
    const auto& key = std::get<ui::SvgSpriteKey>(drawn.front()->key);
    const auto circle_x = icon::lookup_icon_svg(shown.harness.app(), "i-lucide-circle-x");
    ASSERT_NE(circle_x, nullptr);
    EXPECT_EQ(key.svg, circle_x);
    // Without `close` both are ignored: no button at all.
    AlertHarness without([&] {
        Alert record = alert("Title");
        record.on_close = std::make_shared<const Alert::CloseHandler>([&](ui::Window&, ui::App&) { ++closed; });
        record.close_icon = "i-lucide-circle-x";
        return record;
    });
    EXPECT_EQ(without.harness.window().accessibility_tree().find(ui::AccessibilityRole::Button), nullptr);
}

TEST(Alert, ColourTablesAndTheSetupFailureLook) {
    const theme::Theme t = theme::resolve_theme(theme::default_theme_config(), false);
    // The helper needs only a theme, a role and a variant, so the tables are checked without
    // drawing.
    const AlertColors neutral_soft = alert_colors(t, ColorRole::Neutral, AlertVariant::Soft);
    EXPECT_EQ(neutral_soft.background, t.background_raised().opacity(0.5f));
    EXPECT_EQ(neutral_soft.text, t.text_strong());
    EXPECT_FALSE(neutral_soft.border.has_value());
    const AlertColors primary_outline = alert_colors(t, ColorRole::Primary, AlertVariant::Outline);
    // Only the alpha is compared: a fully transparent background paints nothing, whatever its hue.
    EXPECT_EQ(primary_outline.background.a, 0);
    EXPECT_EQ(primary_outline.text, t.primary());
    EXPECT_EQ(primary_outline.border, t.primary().opacity(0.25f));

    AlertHarness failure([] {
        Alert record = alert("Installation failed", "Disk full.");
        record.icon = "i-lucide-circle-alert";
        return std::move(record).set_color(ColorRole::Error).set_variant(AlertVariant::Subtle);
    });
    const auto current = failure.theme();
    ASSERT_NE(testing::find_quad(failure.scene(), current->error().opacity(0.1f)), nullptr);
    // Title and description share the error colour, and the probe returns no spaces, hence the
    // single run of letters.
    EXPECT_EQ(glyph_text(failure.scene(), current->error()), "InstallationfailedDiskfull.");
    ASSERT_EQ(failure.icons().size(), 1u);
    EXPECT_EQ(failure.icons().front()->color, current->error());
    // The subtle variant's outline is painted as an inset shadow, so it is searched for among the
    // shadows and not as a quad's border.
    bool ring = false;
    for (const ui::Shadow& shadow : failure.scene().shadows()) {
        ring = ring || (shadow.inset && shadow.color == current->error().opacity(0.25f));
    }
    EXPECT_TRUE(ring);
}

TEST(Alert, CornersAreTheThemeRadiusTimesFourThirds) {
    // Only the radius matters to the helper: 6 × 4 / 3 = 8 and 12 × 4 / 3 = 16.
    theme::Theme t;
    t.radius_px = 6;
    EXPECT_EQ(alert_radius(t), 8);
    t.radius_px = 12;
    EXPECT_EQ(alert_radius(t), 16);
    AlertHarness shown([] { return alert("Title"); });
    // An alert with nothing set is solid primary, so its panel is the quad filled with that
    // colour.
    const ui::Quad* panel = testing::find_quad(shown.scene(), shown.theme()->primary());
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->corner_radii.top_left, alert_radius(*shown.theme()));
}

TEST(Alert, ProviderDefaultsFillOnlyWhatTheCallerLeftUnset) {
    // Nests two provider scopes around one alert and returns the theme and a copy of the scene,
    // which outlive the harness.
    const auto drawn = [](bool explicit_variant) {
        providers::ProviderContext inner;
        // Defaults are looked up by the component's type. The inner scope's 255 names no variant,
        // so that field falls through to the outer scope's 2, while its colour 5 hides the outer
        // 6: scopes merge field by field.
        inner.component_defaults[typeid(Alert)] = providers::ComponentDefaults{
            typeid(AlertDefaults), std::make_shared<const AlertDefaults>(AlertDefaults{255, 5})};
        providers::ProviderContext outer;
        outer.component_defaults[typeid(Alert)] = providers::ComponentDefaults{
            typeid(AlertDefaults), std::make_shared<const AlertDefaults>(AlertDefaults{2, 6})};
        auto inner_handle = std::make_shared<const providers::ProviderContext>(inner);
        auto outer_handle = std::make_shared<const providers::ProviderContext>(outer);
        AlertHarness shown([=] {
            Alert record = alert("Title");
            if (explicit_variant) {
                // The setter marks the variant as the caller's own; the colour stays unset and
                // open to the defaults.
                record.set_variant(AlertVariant::Solid);
            }
            return providers::ProviderScope{outer_handle,
                                            providers::ProviderScope{inner_handle, std::move(record), nullptr},
                                            nullptr};
        });
        return std::pair{shown.theme(), shown.scene()};
    };
    // Inner colour (error, 5), outer variant (soft, 2).
    const auto [current, soft] = drawn(false);
    EXPECT_NE(testing::find_quad(soft, current->error().opacity(0.1f)), nullptr);
    const auto [same, solid] = drawn(true);
    // At full opacity the panel is solid, as the caller chose, but still in the inner scope's
    // error colour: an explicit variant does not shut out the default colour.
    EXPECT_NE(testing::find_quad(solid, same->error()), nullptr);
}

}  // namespace
}  // namespace vemo_ui::components::feedback
