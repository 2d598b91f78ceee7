#pragma once

#include "vemo_ui/src/actions/action_entry.hpp"

#include <iterator>

namespace vemo_ui::actions {

// The docking layout's actions: tab groups, splits and focus, edge docks, tabs and the layout's
// undo history.
// Texts are registered exactly as written here, odd ones included.
// clang-format off
inline constexpr ActionEntry dock_actions[] = {
    // Groups and splits (23)
    {"dock::SplitRight", "Splits the active group: a copy of its tab (or the tab itself) to the right."},
    {"dock::SplitDown", "Splits the active group downwards."},
    {"dock::FocusGroupLeft", "Focuses the group to the left."},
    {"dock::FocusGroupRight", "Focuses the group to the right."},
    {"dock::FocusGroupUp", "Focuses the group above."},
    {"dock::FocusGroupDown", "Focuses the group below."},
    {"dock::FocusGroup1", "Focuses the first group in reading order."},
    {"dock::FocusGroup2", "Focuses the second group in reading order."},
    {"dock::FocusGroup3", "Focuses the third group in reading order."},
    {"dock::FocusGroup4", "Focuses the fourth group in reading order."},
    {"dock::FocusGroup5", "Focuses the fifth group in reading order."},
    {"dock::FocusGroup6", "Focuses the sixth group in reading order."},
    {"dock::FocusGroup7", "Focuses the seventh group in reading order."},
    {"dock::FocusGroup8", "Focuses the eighth group in reading order."},
    {"dock::FocusGroup9", "Focuses the ninth group in reading order."},
    {"dock::MoveTabToGroupLeft",
     "Moves the active tab to the group on the left, splitting if there is none."},
    {"dock::MoveTabToGroupRight",
     "Moves the active tab to the group on the right, splitting if there is none."},
    {"dock::MoveTabToGroupUp", "Moves the active tab to the group above, splitting if there is none."},
    {"dock::MoveTabToGroupDown", "Moves the active tab to the group below, splitting if there is none."},
    {"dock::EqualizeGroups", "Gives every flexible group the same share."},
    {"dock::ToggleMaximize", "Fills the dock with the active group, or restores the layout."},
    {"dock::ToggleFloating",
     "Floats the active tab in its own group, or docks the active floating group back."},
    {"dock::MoveTabToNewWindow", "Opens the active tab in a new window of the dock's family."},

    // Edge docks (4)
    {"dock::ToggleLeftDock", "Opens or hides the left edge dock."},
    {"dock::ToggleRightDock", "Opens or hides the right edge dock."},
    {"dock::ToggleBottomDock", "Opens or hides the bottom edge dock."},
    {"dock::ToggleAllDocks", "Hides every open edge dock, or brings back the ones it hid."},

    // Tabs (9)
    {"dock::CloseTab", "Closes the active tab."},
    {"dock::CloseOtherTabs", "Closes every tab of the active group but the active one."},
    {"dock::NextTab", "Activates the next tab of the group, wrapping."},
    {"dock::PreviousTab", "Activates the previous tab of the group, wrapping."},
    {"dock::SwitchToRecentTab", "Activates the tab used before the active one."},
    {"dock::MoveTabLeft", "Moves the active tab one place left."},
    {"dock::MoveTabRight", "Moves the active tab one place right."},
    {"dock::ReopenClosedTab", "Opens the most recently closed tab again, where it was."},
    {"dock::TogglePinTab",
     "Pins the active tab, or unpins it. Pinned tabs stay first and in view while the\n"
     "strip scrolls, and closing from the keyboard, the middle button or Close Others\n"
     "skips them."},

    // Layout history (2)
    {"dock::UndoLayout", "Undoes the last layout change: a move, split, close, resize, float or maximize."},
    {"dock::RedoLayout", "Redoes the layout change [`UndoLayout`] undid."},
};
// clang-format on
static_assert(std::size(dock_actions) == 38);

}  // namespace vemo_ui::actions
