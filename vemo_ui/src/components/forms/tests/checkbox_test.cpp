// The Checkbox: activation by click and keys, who owns the value, the look it hands the check
// control (sizes, ring, dimming) and its accessibility node.

#include "vemo_ui/src/components/forms/checkbox.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "ui/testing/element_harness.hpp"
#include "vemo_ui/src/components/action/line_height.hpp"
#include "vemo_ui/src/components/providers/providers.hpp"
#include "vemo_ui/src/theme/design/theme.hpp"

namespace vemo_ui::components::forms {
namespace {

using ui::testing::ElementHarness;

// Shared fixture: a test adjusts `setup` or `with_disabled_first`, calls open(), then drives the
// harness and reads `reports` and the accessibility node.
struct CheckboxTest : ::testing::Test {
    std::unique_ptr<ElementHarness> t;
    // Each value passed to on_change, in order, so a test can check both how often and with what
    // the box reported.
    std::vector<bool> reports;
    // Runs each time the tree is built, not once, so what it sets is given to the box again on
    // every frame.
    std::function<void(Checkbox&)> setup = [](Checkbox&) {};
    bool with_disabled_first = false;

    // Must be called before any other helper, since they all go through `t`. The builder captures
    // the fixture and reads its fields on each build.
    void open() {
        t = std::make_unique<ElementHarness>([this](ui::Window&, ui::App&) -> ui::AnyElement {
            ui::Div column = ui::div().flex_col().gap(ui::px(8)).p(ui::px(8));
            if (with_disabled_first) {
                column.child(Checkbox("off", "Off").set_disabled());
            }
            Checkbox box("box", "Start menu");
            box.set_on_change([this](bool checked, ui::Window&, ui::App&) { reports.push_back(checked); });
            setup(box);
            return std::move(column).child(std::move(box));
        });
    }
    ui::Window& window() { return t->window(); }
    // Looks the node up afresh on each call, so the result reflects the latest tree; null when no
    // check box has that name.
    const ui::AccessibilityNode* node(std::string_view name = "Start menu") {
        return window().accessibility_tree().find(ui::AccessibilityRole::CheckBox, name);
    }
    // Dereferences the lookup without a test, so the "Start menu" box must be in the tree.
    std::optional<ui::Toggled> toggled() { return node()->properties.toggled; }
    // Each chord pressed and released, then the frames it asked for drawn, as a user would type.
    void keys(std::string_view chords) {
        // Splits at single spaces. For "tab space", `end` is 3 and then, as find returns npos, the
        // size 9; `start` becomes 10 and the loop stops. Drawing after each chord lets the next
        // one meet the updated tree.
        std::size_t start = 0;
        while (start < chords.size()) {
            const std::size_t end = std::min(chords.find(' ', start), chords.size());
            t->native().keystrokes(chords.substr(start, end - start));
            t->draw();
            start = end + 1;
        }
    }
    // The 3 px ring at a quarter of the primary colour's alpha.
    bool ring_shown() {
        // Scans the whole scene for an exactly equal shadow colour, so it tells that a ring is
        // drawn but not around which box.
        const ui::Hsla ring = theme::theme(t->app())->primary().opacity(0.25f);
        for (const ui::Shadow& shadow : window().last_scene().shadows()) {
            if (shadow.color == ring) {
                return true;
            }
        }
        return false;
    }
};

TEST_F(CheckboxTest, TabThenSpaceChecksAndShowsTheRing) {
    open();
    EXPECT_EQ(toggled(), ui::Toggled::False);
    // Focus from the keyboard brings up the ring, and activating the box with Space must not take
    // it away again.
    keys("tab");
    EXPECT_TRUE(ring_shown());
    keys("space");
    EXPECT_EQ(reports, std::vector<bool>{true});
    EXPECT_EQ(toggled(), ui::Toggled::True);
    EXPECT_TRUE(ring_shown());
}

TEST_F(CheckboxTest, EnterTogglesBackAndForth) {
    open();
    // The second Enter starts from the value left by the first, hence true and then false; nothing
    // but the box's own state holds the value here.
    keys("tab enter enter");
    EXPECT_EQ(reports, (std::vector<bool>{true, false}));
    EXPECT_EQ(toggled(), ui::Toggled::False);
}

TEST_F(CheckboxTest, IndeterminateShowsMinusReportsMixedAndBecomesChecked) {
    // A default only seeds the value: `setup` passes Indeterminate again on later builds, yet the
    // box ends up checked.
    setup = [](Checkbox& box) { box.set_default_value(CheckState::Indeterminate); };
    open();
    EXPECT_EQ(toggled(), ui::Toggled::Mixed);
    EXPECT_TRUE(window().element_bounds(ui::ElementId("i-lucide-minus")));
    // One activation from the mixed state goes straight to checked, so a single true is reported
    // and the icon changes from minus to check.
    keys("tab space");
    EXPECT_EQ(reports, std::vector<bool>{true});
    EXPECT_EQ(toggled(), ui::Toggled::True);
    EXPECT_TRUE(window().element_bounds(ui::ElementId("i-lucide-check")));
}

TEST_F(CheckboxTest, ControlledValueStaysWhenTheHandlerIgnoresIt) {
    // The value is given as Checked on every build and nothing updates it, so both activations
    // propose the opposite of the same state: false twice, not false and then true.
    setup = [](Checkbox& box) { box.set_value(CheckState::Checked); };
    open();
    keys("tab space");
    t->click("box");
    EXPECT_EQ(reports, (std::vector<bool>{false, false}));
    EXPECT_EQ(toggled(), ui::Toggled::True);
}

TEST_F(CheckboxTest, ModifiedKeysDoNothing) {
    open();
    // Tab first gives the box focus, so the silence that follows comes from the modifiers and not
    // from a missing focus.
    keys("tab shift-space ctrl-enter");
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(toggled(), ui::Toggled::False);
}

// "Off" comes before the tested box in the column, so a single Tab landing on the second one
// proves that the disabled box was skipped.
TEST_F(CheckboxTest, DisabledIsSkippedDimmedAndInert) {
    with_disabled_first = true;
    open();
    keys("tab");
    EXPECT_FALSE(node("Off")->focused);
    EXPECT_TRUE(node()->focused);
    EXPECT_TRUE(node("Off")->properties.disabled);
    // Any layer at 0.75 will do; the exact float comparison works because 0.75 has an exact binary
    // form.
    bool dimmed = false;
    for (const ui::SceneLayer& layer : window().last_scene().layers()) {
        dimmed = dimmed || layer.opacity == 0.75f;
    }
    EXPECT_TRUE(dimmed);
    // A click must neither toggle the disabled box nor give it focus.
    t->click("off");
    EXPECT_EQ(node("Off")->properties.toggled, ui::Toggled::False);
    EXPECT_FALSE(node("Off")->focused);
}

TEST_F(CheckboxTest, FocusByClickShowsNoRing) {
    open();
    // Same activation as with Space, but the focus comes from the pointer: the node is focused and
    // the ring is absent.
    t->click("box");
    EXPECT_EQ(reports, std::vector<bool>{true});
    EXPECT_TRUE(node()->focused);
    EXPECT_FALSE(ring_shown());
}

TEST_F(CheckboxTest, BindingReadsAndWrites) {
    // Shared between the test and both closures, since `setup` builds a new binding on each build
    // and all of them must reach one value.
    auto stored = std::make_shared<CheckState>(CheckState::Unchecked);
    setup = [stored](Checkbox& box) {
        box.set_binding(controllable::value_binding<CheckState>(
            [stored](ui::App&) { return *stored; },
            [stored](const CheckState& s, ui::App&) { *stored = s; }));
    };
    open();
    t->click("box");
    // The write goes through the binding and on_change still reports it, so the two can be used
    // together.
    EXPECT_EQ(*stored, CheckState::Checked);
    EXPECT_EQ(reports, std::vector<bool>{true});
}

TEST_F(CheckboxTest, ExtraLargeSizes) {
    // Checked, because both the icon and the filled box measured below exist only in that state.
    setup = [](Checkbox& box) { box.set_size(CheckSize::ExtraLarge).set_value(CheckState::Checked); };
    open();
    // The corner radius of 4 expected below goes with this theme radius, so a different theme
    // stops the test here instead of failing on the corners.
    ASSERT_EQ(theme::theme(t->app())->radius_px, 6);
    const auto check = window().element_bounds(ui::ElementId("i-lucide-check"));
    ASSERT_TRUE(check);
    EXPECT_EQ(check->size, (ui::Size{18, 18}));
    // The 20 px box, radius 4, filled with the role colour.
    const ui::Hsla primary = theme::theme(t->app())->primary();
    // Without this flag the test would pass when no quad matched, as the corner check inside the
    // loop would never run.
    bool box = false;
    for (const ui::Quad& quad : window().last_scene().quads()) {
        if (quad.background == primary && quad.bounds.size == ui::Size{20, 20}) {
            box = true;
            EXPECT_EQ(quad.corner_radii, ui::Corners::all(4));
        }
    }
    EXPECT_TRUE(box);
    // The 24 px indicator row and a 16 px label on a 24 px line.
    EXPECT_EQ(window().element_bounds(ui::ElementId("box"))->size.height, 24);
    // Ties the table to the line height function: 16 px text has to give the 24 px line that fills
    // the row measured above.
    const CheckSizeSpec spec = check_size_spec(CheckSize::ExtraLarge);
    EXPECT_EQ(spec.text, 16);
    EXPECT_EQ(action::line_height_for(spec.text), 24);
}

// Pins down the numbers for all five sizes. The columns are box, icon, dot, text and row, so
// ExtraLarge reads as a 20 px box, 18 px icon, 8 px dot, 16 px text and 24 px row.
TEST_F(CheckboxTest, SizeTable) {
    struct Row {
        CheckSize size;
        CheckSizeSpec spec;
    };
    for (const Row& r :
         {Row{CheckSize::ExtraSmall, {12, 10, 4, 12, 16}}, Row{CheckSize::Small, {14, 12, 4, 12, 16}},
          Row{CheckSize::Medium, {16, 14, 6, 14, 20}}, Row{CheckSize::Large, {18, 16, 6, 14, 20}},
          Row{CheckSize::ExtraLarge, {20, 18, 8, 16, 24}}}) {
        const CheckSizeSpec got = check_size_spec(r.size);
        // Compared field by field, so a failure names the measure that is off.
        EXPECT_EQ(got.box, r.spec.box);
        EXPECT_EQ(got.icon, r.spec.icon);
        EXPECT_EQ(got.dot, r.spec.dot);
        EXPECT_EQ(got.text, r.spec.text);
        EXPECT_EQ(got.row, r.spec.row);
    }
}

TEST(CheckboxEmptyLabel, NamedCheckboxWithoutTextColumn) {
    // An empty label still needs an accessible name, and the node is found under the fallback
    // "Checkbox".
    ElementHarness t([](ui::Window&, ui::App&) -> ui::AnyElement { return Checkbox("bare", ""); });
    const auto* node = t.window().accessibility_tree().find(ui::AccessibilityRole::CheckBox, "Checkbox");
    ASSERT_NE(node, nullptr);
    // Only the 16 px box on its 20 px row: no text column beside it.
    EXPECT_EQ(t.window().element_bounds(ui::ElementId("bare"))->size.height, 20);
    EXPECT_TRUE(t.window().last_scene().monochrome_sprites().empty());
}

// Two checked boxes share one provider colour and differ in the form field alone, so a difference
// between them comes from that context.
TEST(CheckboxFormField, InvalidAndRequiredReachTheNodeAndInvalidKeepsTheColour) {
    form_field::FormFieldContext context;
    context.flags[0] = 1;  // invalid
    context.flags[1] = 1;  // required
    context.message = "Choose one";
    ElementHarness t([context](ui::Window&, ui::App&) -> ui::AnyElement {
        auto scope = std::make_shared<providers::ProviderContext>();
        // Only the colour is given as a default; the other two fields stay at 255.
        scope->set_component_defaults<Checkbox>(
            CheckboxDefaults{255, 255, static_cast<std::uint8_t>(ColorRole::Info)});
        return providers::ProviderScope{
            scope,
            ui::div()
                .flex_col()
                .child(Checkbox("field", "Field").set_form_field(context).set_value(CheckState::Checked))
                .child(Checkbox("plain", "Plain").set_value(CheckState::Checked)),
            nullptr};
    });
    const auto& tree = t.window().accessibility_tree();
    const auto* field = tree.find(ui::AccessibilityRole::CheckBox, "Field");
    ASSERT_NE(field, nullptr);
    EXPECT_TRUE(field->properties.invalid);
    EXPECT_TRUE(field->properties.required);
    EXPECT_EQ(field->properties.description, "Choose one");
    EXPECT_FALSE(tree.find(ui::AccessibilityRole::CheckBox, "Plain")->properties.invalid);
    // The provider's colour reaches the plain box only.
    const auto current = theme::theme(t.app());
    // Adding a comparison counts the quads that match. The invalid field keeps the primary fill
    // and the plain box takes Info, so each count must be exactly 1.
    int primary = 0;
    int info = 0;
    for (const ui::Quad& quad : t.window().last_scene().quads()) {
        primary += quad.background == current->primary();
        info += quad.background == current->info();
    }
    EXPECT_EQ(primary, 1);
    EXPECT_EQ(info, 1);
}

}  // namespace
}  // namespace vemo_ui::components::forms
