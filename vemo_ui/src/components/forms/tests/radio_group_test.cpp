// The RadioGroup: keys that move focus and selection together, where Tab enters, what a click
// reports, the Table variant's shared borders and corners, and next_enabled_index.

#include "vemo_ui/src/components/forms/radio_group.hpp"

// GCC 12 at -O3 (the Windows build) takes the case tables' vectors for uninitialised or freed.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuse-after-free"
#endif

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <sstream>
#include <vector>

#include "ui/testing/element_harness.hpp"
#include "vemo_ui/src/components/providers/providers.hpp"
#include "vemo_ui/src/theme/design/theme.hpp"

namespace vemo_ui::components::forms {
namespace {

using ui::testing::ElementHarness;

// The settings of one case. The defaults give a vertical, looping, enabled list in which nothing
// is selected. The cases fill it with designated initialisers, which C++ accepts only in
// declaration order, so moving a field here breaks the cases that name it out of order.
struct Group {
    bool vertical = true;
    bool loop = true;
    std::vector<std::size_t> disabled_items{};
    // Unset is not the same as 0: without a value set_default_value isn't called at all, which is
    // how the "none selected" cases are made.
    std::optional<std::uint64_t> default_value{};
    std::optional<controllable::Index> value{};  // controlled
    bool rtl = false;
    bool group_disabled = false;
    CheckVariant variant = CheckVariant::List;
    // Puts another tab stop ahead of the group, so that the first Tab lands outside it.
    bool focusable_before = false;
};

// Four items in a parent that counts the keys reaching its bubble listener.
struct RadioTest : ::testing::Test {
    std::unique_ptr<ElementHarness> t;
    // The indices given to on_change, oldest first. They add up until a test clears them, since
    // open() leaves them alone.
    std::vector<std::uint64_t> reports;
    int parent_keys = 0;
    ui::FocusHandle before = ui::FocusHandle::create();

    // Replaces the harness, so each case of a table starts with fresh element state. The settings
    // are captured by value because the builder runs again for draws made after this call has
    // returned.
    void open(Group g) {
        before.tab_stop(true);
        t = std::make_unique<ElementHarness>(
            [this, g](ui::Window&, ui::App&) -> ui::AnyElement {
                // Each build makes a new group from the same settings. A controlled one is
                // therefore given its first value again on every draw, as by an owner that turns
                // down each change.
                RadioGroup group("scope");
                for (int i = 0; i < 4; ++i) {
                    RadioItem item;
                    item.label = "Item " + std::to_string(i);
                    item.disabled = std::ranges::find(g.disabled_items, static_cast<std::size_t>(i)) !=
                                    g.disabled_items.end();
                    group.add_item(std::move(item));
                }
                group.set_vertical(g.vertical)
                    .set_loop(g.loop)
                    .set_disabled(g.group_disabled)
                    .set_variant(g.variant);
                if (g.default_value) {
                    group.set_default_value(*g.default_value);
                }
                if (g.value) {
                    group.set_value(*g.value);
                }
                group.set_on_change(
                    [this](std::uint64_t index, ui::Window&, ui::App&) { reports.push_back(index); });
                // The listener sits on the parent, so it counts a key only when nothing below
                // stopped it from bubbling.
                ui::Div parent = ui::div().id("parent").flex_col().p(ui::px(8)).on_key_down(
                    [this](const ui::KeyDownEvent&, ui::Window&, ui::App&) { ++parent_keys; });
                if (g.focusable_before) {
                    parent.child(ui::div().id("before").h(ui::px(10)).track_focus(before));
                }
                parent.child(std::move(group));
                if (!g.rtl) {
                    return parent;
                }
                // Right to left is set in two places: the locale of the provider scope and the div
                // that wraps the parent.
                auto scope = std::make_shared<providers::ProviderContext>();
                scope->locale = providers::ProviderLocale{"ar", providers::TextDirection::Rtl};
                return providers::ProviderScope{scope, ui::div().rtl().size_full().child(std::move(parent)),
                                                nullptr};
            },
            ui::Size{600, 300});
    }
    // The radio buttons as of the last draw. The place in this list stands for the item's index in
    // focused() and checked().
    std::vector<const ui::AccessibilityNode*> items() {
        return t->window().accessibility_tree().find_all(ui::AccessibilityRole::RadioButton);
    }
    // Index of the focused radio button, or nullopt when focus is elsewhere or nowhere, as with a
    // disabled group.
    std::optional<std::size_t> focused() {
        const auto nodes = items();
        for (std::size_t i = 0; i < nodes.size(); ++i) {
            if (nodes[i]->focused) {
                return i;
            }
        }
        return std::nullopt;
    }
    // Reads the mark that is shown, not the change that was reported. The two part ways when an
    // owner ignores changes.
    std::optional<std::size_t> checked() {
        const auto nodes = items();
        for (std::size_t i = 0; i < nodes.size(); ++i) {
            if (nodes[i]->properties.toggled == ui::Toggled::True) {
                return i;
            }
        }
        return std::nullopt;
    }
    // Draws after the keystrokes, because items() reads what the last draw left in the
    // accessibility tree.
    void key(std::string_view chord) {
        t->native().keystrokes(chord);
        t->draw();
    }
};

// One key and what follows it: the focused item, the reports so far, whether the parent heard it.
struct Step {
    const char* key;
    std::optional<std::size_t> focus;
    // The whole list since the case began, so a step that repeats the list of the step before
    // expects no new report.
    std::vector<std::uint64_t> reports;
    bool propagated;
};

struct KeyCase {
    const char* what;
    Group group;
    std::vector<Step> steps;
};

// A key that finds a target is consumed, and one that finds none goes on to the parent. From 1
// with looping, three downs give 2, 3 and 0, and up wraps back to 3. With only item 2 enabled,
// looping comes back to 2 itself: the key is still consumed, and it is reported only if 2 was not
// selected yet.
TEST_F(RadioTest, KeysMoveFocusAndSelection) {
    using R = std::vector<std::uint64_t>;
    // Home and pageup go to the first enabled item, end and pagedown to the last: 1 and 2 when 0
    // and 3 are disabled. In a horizontal group down is left to the parent, and right to left
    // swaps the two arrows, so left goes from 1 to 2.
    const KeyCase cases[] = {
        {"vertical, loop, from 1",
         {.default_value = 1},
         {{"down", 2, R{2}, false},
          {"down", 3, R{2, 3}, false},
          {"down", 0, R{2, 3, 0}, false},
          {"up", 3, R{2, 3, 0, 3}, false}}},
        {"vertical, no loop, from 3", {.loop = false, .default_value = 3}, {{"down", 3, R{}, true}}},
        {"vertical, no loop, from 0",
         {.loop = false, .default_value = 0},
         {{"up", 0, R{}, true}, {"left", 0, R{}, true}, {"right", 0, R{}, true}}},
        {"horizontal, from 1",
         {.vertical = false, .default_value = 1},
         {{"right", 2, R{2}, false}, {"left", 1, R{2, 1}, false}, {"down", 1, R{2, 1}, true}}},
        {"horizontal, right to left, from 1",
         {.vertical = false, .default_value = 1, .rtl = true},
         {{"left", 2, R{2}, false}, {"right", 1, R{2, 1}, false}}},
        {"items 0 and 3 disabled, from 2",
         {.disabled_items = {0, 3}, .default_value = 2},
         {{"home", 1, R{1}, false},
          {"end", 2, R{1, 2}, false},
          {"pageup", 1, R{1, 2, 1}, false},
          {"pagedown", 2, R{1, 2, 1, 2}, false}}},
        {"items 1 and 2 disabled, from 0",
         {.disabled_items = {1, 2}, .default_value = 0},
         {{"down", 3, R{3}, false}}},
        {"only 2 enabled, none selected", {.disabled_items = {0, 1, 3}}, {{"down", 2, R{2}, false}}},
        {"only 2 enabled and selected",
         {.disabled_items = {0, 1, 3}, .default_value = 2},
         {{"down", 2, R{}, false}}},
        {"controlled, the owner ignores changes",
         {.value = controllable::Index(1)},
         {{"down", 2, R{2}, false}}},
    };
    for (const KeyCase& c : cases) {
        reports.clear();
        parent_keys = 0;
        open(c.group);
        // Focus has to be inside the group before an arrow key can move it. Tab enters at the
        // selected item, which is where each case's "from" starts.
        key("tab");
        for (const Step& s : c.steps) {
            // The count runs on through the steps, so each key is measured against the value just
            // before it.
            const int heard = parent_keys;
            key(s.key);
            EXPECT_EQ(focused(), s.focus) << c.what << ", " << s.key;
            EXPECT_EQ(reports, s.reports) << c.what << ", " << s.key;
            EXPECT_EQ(parent_keys > heard, s.propagated) << c.what << ", " << s.key;
        }
    }
}

// Focus follows the key to 2 while the mark stays on the owner's 1, so the focused and the checked
// item may differ.
TEST_F(RadioTest, ControlledSelectionStaysWhereTheOwnerKeepsIt) {
    open({.value = controllable::Index(1)});
    key("tab");
    key("down");
    EXPECT_EQ(focused(), 2u);
    EXPECT_EQ(checked(), 1u);
}

// With focus on the sibling, down bubbles to the parent without passing through the group, so it
// is heard once and the selection stays at 1.
TEST_F(RadioTest, KeysDoNothingWhileFocusIsElsewhere) {
    open({.default_value = 1, .focusable_before = true});
    key("tab");
    ASSERT_TRUE(before.is_focused(t->window()));
    key("down");
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(parent_keys, 1);
    EXPECT_EQ(checked(), 1u);
}

// A selected item that can't take focus gives way to the first enabled one: with 0 and 2 disabled
// and 2 selected, Tab enters at 1. An index beyond the four items counts as no selection and
// enters at 0.
TEST_F(RadioTest, TabEntersAtTheSelectedEnabledItemElseTheFirstEnabled) {
    struct Case {
        const char* what;
        Group group;
        // nullopt when the group offers no tab stop.
        std::optional<std::size_t> entered;
    };
    const Case cases[] = {
        {"selected 2", {.default_value = 2}, 2},
        {"none selected", {}, 0},
        {"7 of 4 selected", {.default_value = 7}, 0},
        {"a disabled item selected", {.disabled_items = {0, 2}, .default_value = 2}, 1},
        {"a disabled group", {.default_value = 1, .group_disabled = true}, std::nullopt},
    };
    for (const Case& c : cases) {
        open(c.group);
        key("tab");
        EXPECT_EQ(focused(), c.entered) << c.what;
        // Tab leaves the group rather than visiting its other items.
        key("tab");
        EXPECT_EQ(focused(), c.entered) << c.what << " (tab wraps to the only stop)";
    }
    // The index out of range is not clamped to the last item: nothing shows as checked.
    open({.default_value = 7});
    EXPECT_EQ(checked(), std::nullopt);
}

// Clicks find an item by its element id, the index as text. Positions in the set count from 1, so
// the item with index 3 reads as 4 of 4.
TEST_F(RadioTest, ClicksSelectAndTheSelectedItemReportsNothing) {
    open({.default_value = 1});
    t->click("1");
    EXPECT_TRUE(reports.empty());
    t->click("3");
    EXPECT_EQ(reports, std::vector<std::uint64_t>{3});
    EXPECT_EQ(checked(), 3u);
    const auto nodes = items();
    ASSERT_EQ(nodes.size(), 4u);
    EXPECT_EQ(nodes[3]->properties.position_in_set, 4u);
    EXPECT_EQ(nodes[3]->properties.set_size, 4u);
}

// Runs in both directions, because the item with index 0 is the leftmost row in one and the
// rightmost in the other, and the rounded corners must move with it.
TEST_F(RadioTest, TableRowsShareBordersAndRoundTheOuterCorners) {
    for (bool rtl : {false, true}) {
        open({.vertical = false, .default_value = 0, .rtl = rtl, .variant = CheckVariant::Table});
        std::vector<ui::Bounds> rows;
        for (int i = 0; i < 4; ++i) {
            rows.push_back(*t->window().element_bounds(ui::ElementId(std::to_string(i))));
        }
        for (int i = 1; i < 4; ++i) {
            const ui::Bounds& a = rows[i - 1];
            const ui::Bounds& b = rows[i];
            // Neighbours overlap by the 1 px border, whichever way the row runs.
            const float shared =
                rtl ? (b.origin.x + b.size.width) - a.origin.x : (a.origin.x + a.size.width) - b.origin.x;
            EXPECT_EQ(shared, 1) << "rtl " << rtl << " row " << i;
        }
        // The outer radius is four thirds of the theme's: 6 px would give 8.
        const float r = theme::theme(t->app())->radius_px * 4 / 3;
        std::vector<ui::Corners> corners(4);
        for (const ui::Quad& quad : t->window().last_scene().quads()) {
            for (int i = 0; i < 4; ++i) {
                // Bounds alone could match another quad of the same row, so the 1 px border on all
                // four sides is required too. A row without a match keeps zero corners.
                if (quad.bounds == rows[i] && quad.border_widths == ui::Edges{1, 1, 1, 1}) {
                    corners[i] = quad.corner_radii;
                }
            }
        }
        // The first and fourth radii belong to the left corners, the second and third to the right
        // ones.
        const ui::Corners left{r, 0, 0, r};
        const ui::Corners right{0, r, r, 0};
        EXPECT_EQ(corners[0], rtl ? right : left) << rtl;
        EXPECT_EQ(corners[1], ui::Corners{}) << rtl;
        EXPECT_EQ(corners[2], ui::Corners{}) << rtl;
        EXPECT_EQ(corners[3], rtl ? left : right) << rtl;
    }
}

TEST(RadioRowGap, BySize) {
    EXPECT_EQ(radio_row_gap(CheckSize::ExtraSmall), 2);
    EXPECT_EQ(radio_row_gap(CheckSize::Small), 2);
    EXPECT_EQ(radio_row_gap(CheckSize::Medium), 4);
    EXPECT_EQ(radio_row_gap(CheckSize::Large), 4);
    EXPECT_EQ(radio_row_gap(CheckSize::ExtraLarge), 6);
}

// A set flag marks an index to skip. From 2 with both ends set, a looping step passes 3 and 0 and
// stops at 1. A full turn may end on the current index if it is clear, as with only_2, and gives
// nullopt if every flag is set.
TEST(NextEnabledIndex, Cases) {
    const std::vector<bool> none_set(4, false);
    const std::vector<bool> ends_set = {true, false, false, true};
    const std::vector<bool> all_set(4, true);
    const std::vector<bool> empty;
    const std::vector<bool> only_2 = {true, true, false, true};
    struct Case {
        const char* what;
        // Points at the vectors above, which several cases share.
        const std::vector<bool>* flags;
        std::size_t current;
        IndexMove move;
        // Direction of a Step move. The First and Last cases pass 0.
        int step;
        bool loop;
        std::optional<std::size_t> expected;
    };
    // The empty lists matter because a looping step wraps by the number of flags, which is 0
    // there: the answer has to be nullopt for each kind of move tried.
    const Case cases[] = {
        {"first", &ends_set, 2, IndexMove::First, 0, false, 1},
        {"last", &ends_set, 1, IndexMove::Last, 0, false, 2},
        {"first, all set", &all_set, 0, IndexMove::First, 0, false, std::nullopt},
        {"last, all set", &all_set, 0, IndexMove::Last, 0, true, std::nullopt},
        {"step forward", &none_set, 1, IndexMove::Step, 1, false, 2},
        {"step back from 0, no loop", &none_set, 0, IndexMove::Step, -1, false, std::nullopt},
        {"step past the end, no loop", &none_set, 3, IndexMove::Step, 1, false, std::nullopt},
        {"step over set flags, no loop", &ends_set, 2, IndexMove::Step, 1, false, std::nullopt},
        {"step back from 0, loop", &none_set, 0, IndexMove::Step, -1, true, 3},
        {"step past the end, loop", &none_set, 3, IndexMove::Step, 1, true, 0},
        {"loop over set flags", &ends_set, 2, IndexMove::Step, 1, true, 1},
        {"loop back over set flags", &ends_set, 1, IndexMove::Step, -1, true, 2},
        {"loop, only the current clear", &only_2, 2, IndexMove::Step, 1, true, 2},
        {"loop, all set", &all_set, 1, IndexMove::Step, 1, true, std::nullopt},
        {"n = 0, loop", &empty, 0, IndexMove::Step, 1, true, std::nullopt},
        {"n = 0, no loop", &empty, 0, IndexMove::Step, -1, false, std::nullopt},
        {"n = 0, first", &empty, 0, IndexMove::First, 0, false, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(next_enabled_index(*c.flags, c.current, c.move, c.step, c.loop), c.expected) << c.what;
    }
}

}  // namespace
}  // namespace vemo_ui::components::forms
