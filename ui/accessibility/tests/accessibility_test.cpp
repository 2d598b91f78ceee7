// The accessibility tree of a small form, built each frame from what the elements declare.

#include <gtest/gtest.h>

#include "ui/elements/element_id.hpp"
#include "ui/testing/element_harness.hpp"

namespace ui {
namespace {

using testing::ElementHarness;

// Leaves the other properties at their defaults, so a test sets just the states it is about.
AccessibilityProperties props(AccessibilityRole role, std::string name) {
    AccessibilityProperties p;
    p.role = role;
    p.name = std::move(name);
    return p;
}

TEST(Accessibility, ASmallFormHasTheRolesNamesStatesAndBoundsItDeclares) {
    // Captured by reference: the click handler changes it, and the next frame's check box and
    // button read it.
    bool accepted = false;
    FocusHandle install = FocusHandle::create();
    install.tab_stop(true);
    // The lambda runs again for each frame, so the properties are made anew from the current
    // state.
    ElementHarness t([&](Window&, App&) -> AnyElement {
        AccessibilityProperties checkbox = props(AccessibilityRole::CheckBox, "Create a desktop shortcut");
        checkbox.toggled = accepted ? Toggled::True : Toggled::False;
        checkbox.required = true;
        AccessibilityProperties group = props(AccessibilityRole::RadioGroup, "Install for");
        Div radios = div().flex_col().accessibility(group);
        const char* choices[] = {"Everyone", "Only me"};
        for (std::size_t i = 0; i < 2; ++i) {
            AccessibilityProperties radio = props(AccessibilityRole::RadioButton, choices[i]);
            // The second choice is the selected one, so the checks below can't pass on the
            // defaults or on the first radio.
            radio.toggled = i == 1 ? Toggled::True : Toggled::False;
            radio.selected = i == 1;
            // Positions count from 1, so i = 1 declares 2 of 2.
            radio.position_in_set = i + 1;
            radio.set_size = 2;
            radios.child(div().h(px(20)).accessibility(radio));
        }
        AccessibilityProperties live = props(AccessibilityRole::Status, "announcements");
        live.live = LiveSetting::Polite;
        live.atomic = true;
        AccessibilityProperties progress = props(AccessibilityRole::ProgressIndicator, "Installing");
        progress.value = 40;
        progress.min_value = 0;
        progress.max_value = 100;
        progress.value_text = "40%";
        AccessibilityProperties button = props(AccessibilityRole::Button, "Install");
        // The button stays disabled until the check box is ticked, which ties two nodes to one
        // piece of state.
        button.disabled = !accepted;
        return div()
            .flex_col()
            .w(px(300))
            .accessibility(props(AccessibilityRole::Dialog, "Example Setup"))
            .child(div().id("check").h(px(24)).accessibility(checkbox).on_click(
                [&](const ClickEvent&, Window& w, App&) {
                    accepted = !accepted;
                    // Asks for another frame; without one the tree would still show the old state.
                    w.refresh();
                }))
            .child(std::move(radios))
            .child(div().h(px(10)).accessibility(progress))
            .child(div().id("install").h(px(32)).track_focus(install).accessibility(button))
            .child(div().accessibility(live));
    });
    const AccessibilityTree& tree = t.window().accessibility_tree();
    ASSERT_EQ(tree.roots().size(), 1u);
    const AccessibilityNode& dialog = tree.node(tree.roots()[0]);
    EXPECT_EQ(dialog.properties.role, AccessibilityRole::Dialog);
    // The check box, the radio group, the progress indicator, the button and the status. The two
    // radios are children of the group, not of the dialog.
    EXPECT_EQ(tree.children(dialog).size(), 5u);

    const AccessibilityNode* check = tree.find(AccessibilityRole::CheckBox, "Create a desktop shortcut");
    ASSERT_NE(check, nullptr);
    EXPECT_EQ(check->properties.toggled, Toggled::False);
    EXPECT_TRUE(check->properties.required);
    // The width is the dialog's 300, as the element sets only its height.
    EXPECT_EQ(check->bounds, (Bounds{{0, 0}, {300, 24}}));

    const AccessibilityNode* group = tree.find(AccessibilityRole::RadioGroup);
    ASSERT_NE(group, nullptr);
    const auto radios = tree.children(*group);
    ASSERT_EQ(radios.size(), 2u);
    EXPECT_EQ(radios[1]->properties.name, "Only me");
    EXPECT_TRUE(radios[1]->properties.selected);
    EXPECT_EQ(radios[1]->properties.position_in_set, 2u);
    EXPECT_EQ(radios[1]->properties.set_size, 2u);
    // Bounds are in window coordinates, not relative to the group: 24 for the check box plus 20
    // for the first radio puts the second at y = 44.
    EXPECT_EQ(radios[1]->bounds, (Bounds{{0, 44}, {300, 20}}));

    const AccessibilityNode* progress = tree.find(AccessibilityRole::ProgressIndicator);
    ASSERT_NE(progress, nullptr);
    EXPECT_EQ(progress->properties.value, 40);
    EXPECT_EQ(progress->properties.max_value, 100);
    EXPECT_EQ(progress->properties.value_text, "40%");

    const AccessibilityNode* live = tree.find(AccessibilityRole::Status, "announcements");
    ASSERT_NE(live, nullptr);
    EXPECT_EQ(live->properties.live, LiveSetting::Polite);
    EXPECT_TRUE(live->properties.atomic);

    const AccessibilityNode* button = tree.find(AccessibilityRole::Button, "Install");
    ASSERT_NE(button, nullptr);
    // The first frame is built with accepted still false.
    EXPECT_TRUE(button->properties.disabled);
    // The handle is a tab stop from the start, but being reachable by Tab doesn't mark the node as
    // focused.
    EXPECT_FALSE(button->focused);

    // The tree is built afresh every frame: the click changes what the next one says.
    t.click("check");
    // Focus is set between frames, so it takes the draw() below for a node to show it.
    install.focus(t.window());
    t.draw();
    // Looked up afresh, since the node pointers taken above belong to the earlier frame.
    const AccessibilityTree& after = t.window().accessibility_tree();
    EXPECT_EQ(after.find(AccessibilityRole::CheckBox)->properties.toggled, Toggled::True);
    EXPECT_FALSE(after.find(AccessibilityRole::Button, "Install")->properties.disabled);
    EXPECT_TRUE(after.find(AccessibilityRole::Button, "Install")->focused);
}

// What a bridge keeps a control's identity by across frames, and focuses it through: the element's
// global id and, for a tab stop, its focus id; a node without an id has neither.
TEST(Accessibility, NodesCarryTheirElementAndTabStop) {
    // Three kinds of element follow: one with an id and a tab stop, one with an id and a handle
    // that Tab skips, and one with neither.
    FocusHandle name = FocusHandle::create();
    name.tab_stop(true);
    FocusHandle hidden = FocusHandle::create();  // focusable, but Tab never reaches it
    ElementHarness t([&](Window&, App&) -> AnyElement {
        return div()
            .flex_col()
            .w(px(200))
            .child(div().id("name").h(px(20)).track_focus(name).accessibility(
                props(AccessibilityRole::TextInput, "Name")))
            .child(div().id("note").h(px(20)).track_focus(hidden).accessibility(
                props(AccessibilityRole::StaticText, "Note")))
            .child(div().h(px(20)).accessibility(props(AccessibilityRole::StaticText, "Plain")));
    });
    const AccessibilityNode* field = t.window().accessibility_tree().find(AccessibilityRole::TextInput);
    ASSERT_NE(field, nullptr);
    ASSERT_NE(field->element, nullptr);
    EXPECT_EQ(field->element->last(), ElementId("name"));
    // The node holds the raw value of the focus id, which is also what focus_tab_stop() takes
    // below.
    EXPECT_EQ(field->tab_stop, name.id().value);
    // Copied out now, because field points into a tree that the next draw() rebuilds.
    const std::size_t hash = field->element->hash();
    const AccessibilityNode* note =
        t.window().accessibility_tree().find(AccessibilityRole::StaticText, "Note");
    ASSERT_NE(note->element, nullptr);
    // Tracking a focus handle isn't enough: the node gets a focus id only when the handle is a tab
    // stop.
    EXPECT_EQ(note->tab_stop, std::nullopt);
    const AccessibilityNode* plain =
        t.window().accessibility_tree().find(AccessibilityRole::StaticText, "Plain");
    // The node is still in the tree and can be found by role and name; it only lacks an identity
    // to follow from frame to frame.
    EXPECT_EQ(plain->element, nullptr);
    EXPECT_EQ(plain->tab_stop, std::nullopt);

    // The next frame's node is a new one with the same identity; focusing by the id focuses it.
    EXPECT_TRUE(t.window().focus_tab_stop(name.id().value));
    // A focusable element that isn't a tab stop is refused, and the refusal leaves the focus where
    // the call before put it, as the last check shows.
    EXPECT_FALSE(t.window().focus_tab_stop(hidden.id().value));
    t.draw();
    const AccessibilityNode* again = t.window().accessibility_tree().find(AccessibilityRole::TextInput);
    // Equal hashes stand for the same element, though the node itself was built again.
    EXPECT_EQ(again->element->hash(), hash);
    EXPECT_TRUE(again->focused);
}

}  // namespace
}  // namespace ui
