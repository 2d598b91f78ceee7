/*
 * Builds trees by hand with push() and pop(), without a window or elements, and compares the whole
 * dump with the expected text, so spacing, word order and line breaks are all checked.
 */
#include <gtest/gtest.h>

#include "ui/accessibility/text_dump.hpp"

namespace ui {
namespace {

AccessibilityProperties with_role(AccessibilityRole role, std::optional<std::string> name = std::nullopt) {
    AccessibilityProperties properties;
    properties.role = role;
    properties.name = std::move(name);
    return properties;
}

TEST(AccessibilityTextDump, OneIndentedLineANode) {
    AccessibilityTree tree;
    // Stays open until the last pop(), so the four nodes between are its children and are indented
    // by two spaces.
    tree.push(with_role(AccessibilityRole::Window, "Gallery"), Bounds{{0, 0}, {640, 540}});
    AccessibilityProperties save = with_role(AccessibilityRole::Button, "Save");
    save.disabled = true;
    // The fraction shows that sizes aren't rounded: 24.5 is printed as it is, and 80 without a
    // decimal point.
    const std::size_t button = tree.push(save, Bounds{{10, 20}, {80, 24.5f}});
    tree.mark_focused(button);
    tree.pop();
    AccessibilityProperties shortcut = with_role(AccessibilityRole::CheckBox, "Desktop shortcut");
    shortcut.toggled = Toggled::Mixed;
    tree.push(shortcut, Bounds{{10, 50}, {200, 20}});
    tree.pop();
    // Without a name the line goes from the role straight to the value, with no empty quotes.
    AccessibilityProperties progress = with_role(AccessibilityRole::ProgressIndicator);
    progress.value = 40;
    progress.min_value = 0;
    progress.max_value = 100;
    tree.push(progress, Bounds{{10, 80}, {300, 8}});
    tree.pop();
    AccessibilityProperties status = with_role(AccessibilityRole::Status);
    status.live = LiveSetting::Polite;
    status.atomic = true;
    tree.push(status, Bounds{});
    tree.pop();
    tree.pop();
    EXPECT_EQ(accessibility_text_dump(tree),
              "window \"Gallery\" (0,0 640x540)\n"
              "  button \"Save\" focused disabled (10,20 80x24.5)\n"
              "  check box \"Desktop shortcut\" mixed (10,50 200x20)\n"
              "  progress indicator value=40 of 0..100 (10,80 300x8)\n"
              "  status live=polite atomic (0,0 0x0)\n");
    // A tree without nodes gives no text at all, not even a line break.
    EXPECT_EQ(accessibility_text_dump(AccessibilityTree{}), "");
}

TEST(AccessibilityTextDump, TextsWithQuotesOrLineBreaksStayOnTheirLine) {
    AccessibilityTree tree;
    AccessibilityProperties label =
        with_role(AccessibilityRole::StaticText, "Install \"Notes\"\nin C:\\Apps");
    // A value text is quoted and escaped as a name is.
    label.value_text = "a\tb";
    tree.push(label, Bounds{{0, 0}, {100, 20}});
    tree.pop();
    // The stack is empty again here, so this is a second root and isn't indented.
    tree.push(with_role(AccessibilityRole::Button, "OK"), Bounds{{0, 30}, {40, 20}});
    tree.pop();
    EXPECT_EQ(accessibility_text_dump(tree),
              "static text \"Install \\\"Notes\\\"\\nin C:\\\\Apps\" value=\"a\\tb\" (0,0 100x20)\n"
              "button \"OK\" (0,30 40x20)\n");
}

}  // namespace
}  // namespace ui
