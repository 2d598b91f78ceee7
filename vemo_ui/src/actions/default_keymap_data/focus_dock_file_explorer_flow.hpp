#pragma once

#include "vemo_ui/src/actions/default_binding.hpp"

#include <iterator>

namespace vemo_ui::actions {

// Focus traversal, bound everywhere.
// clang-format off
inline constexpr DefaultBinding focus_bindings[] = {
    {"tab", "vemo_focus::FocusNext"},
    {"shift-tab", "vemo_focus::FocusPrevious"},
};
// clang-format on
static_assert(std::size(focus_bindings) == 2);

// The dock's keys; twelve are two-chord sequences that begin with "secondary-k".
// clang-format off
inline constexpr DefaultBinding dock_bindings[] = {
    {"secondary-w", "dock::CloseTab", "Dock"},
    {"secondary-alt-t", "dock::CloseOtherTabs", "Dock"},
    {"secondary-shift-t", "dock::ReopenClosedTab", "Dock"},
    {"ctrl-pagedown", "dock::NextTab", "Dock"},
    {"ctrl-pageup", "dock::PreviousTab", "Dock"},
    {"ctrl-tab", "dock::SwitchToRecentTab", "Dock"},
    {"ctrl-shift-pageup", "dock::MoveTabLeft", "Dock"},
    {"ctrl-shift-pagedown", "dock::MoveTabRight", "Dock"},
    {"secondary-\\", "dock::SplitRight", "Dock"},
    {"secondary-k secondary-\\", "dock::SplitDown", "Dock"},
    {"secondary-k left", "dock::FocusGroupLeft", "Dock"},
    {"secondary-k right", "dock::FocusGroupRight", "Dock"},
    {"secondary-k up", "dock::FocusGroupUp", "Dock"},
    {"secondary-k down", "dock::FocusGroupDown", "Dock"},
    {"secondary-alt-left", "dock::MoveTabToGroupLeft", "Dock"},
    {"secondary-alt-right", "dock::MoveTabToGroupRight", "Dock"},
    {"secondary-alt-up", "dock::MoveTabToGroupUp", "Dock"},
    {"secondary-alt-down", "dock::MoveTabToGroupDown", "Dock"},
    {"secondary-k m", "dock::ToggleMaximize", "Dock"},
    {"secondary-k =", "dock::EqualizeGroups", "Dock"},
    {"secondary-b", "dock::ToggleLeftDock", "Dock"},
    {"secondary-alt-b", "dock::ToggleRightDock", "Dock"},
    {"secondary-j", "dock::ToggleBottomDock", "Dock"},
    {"ctrl-shift-f12", "dock::ToggleAllDocks", "Dock"},
    {"secondary-k f", "dock::ToggleFloating", "Dock"},
    {"secondary-k o", "dock::MoveTabToNewWindow", "Dock"},
    {"secondary-k shift-enter", "dock::TogglePinTab", "Dock"},
    {"secondary-k secondary-z", "dock::UndoLayout", "Dock"},
    {"secondary-k secondary-shift-z", "dock::RedoLayout", "Dock"},
    {"secondary-1", "dock::FocusGroup1", "Dock"},
    {"secondary-2", "dock::FocusGroup2", "Dock"},
    {"secondary-3", "dock::FocusGroup3", "Dock"},
    {"secondary-4", "dock::FocusGroup4", "Dock"},
    {"secondary-5", "dock::FocusGroup5", "Dock"},
    {"secondary-6", "dock::FocusGroup6", "Dock"},
    {"secondary-7", "dock::FocusGroup7", "Dock"},
    {"secondary-8", "dock::FocusGroup8", "Dock"},
    {"secondary-9", "dock::FocusGroup9", "Dock"},
};
// clang-format on
static_assert(std::size(dock_bindings) == 38);

// The file explorer's keys.
// clang-format off
inline constexpr DefaultBinding file_explorer_bindings[] = {
    {"alt-n", "file_explorer::NewFile", "FileExplorer"},
    {"alt-shift-n", "file_explorer::NewFolder", "FileExplorer"},
    {"f2", "file_explorer::Rename", "FileExplorer"},
    {"delete", "file_explorer::Delete", "FileExplorer"},
    {"secondary-backspace", "file_explorer::Delete", "FileExplorer"},
    {"shift-delete", "file_explorer::DeletePermanently", "FileExplorer"},
    {"secondary-x", "file_explorer::Cut", "FileExplorer"},
    {"secondary-c", "file_explorer::Copy", "FileExplorer"},
    {"secondary-v", "file_explorer::Paste", "FileExplorer"},
    {"secondary-d", "file_explorer::Duplicate", "FileExplorer"},
    {"secondary-z", "file_explorer::Undo", "FileExplorer"},
    {"secondary-shift-z", "file_explorer::Redo", "FileExplorer"},
    {"secondary-y", "file_explorer::Redo", "FileExplorer"},
    {"secondary-alt-c", "file_explorer::CopyPath", "FileExplorer"},
    {"secondary-a", "file_explorer::SelectAll", "FileExplorer"},
    {"f5", "file_explorer::Refresh", "FileExplorer"},
};
// clang-format on
static_assert(std::size(file_explorer_bindings) == 16);

// The node-graph pane's keys, only while no text input or code editor on the focus path
// holds the keyboard.
// clang-format off
inline constexpr DefaultBinding flow_bindings[] = {
    {"delete", "flow::DeleteSelection", "FlowPane && !VemoTextInput && !CodeEditor"},
    {"backspace", "flow::DeleteSelection", "FlowPane && !VemoTextInput && !CodeEditor"},
    {"secondary-a", "flow::SelectAll", "FlowPane && !VemoTextInput && !CodeEditor"},
    {"escape", "flow::ClearSelection", "FlowPane && !VemoTextInput && !CodeEditor"},
    {"left", "flow::NudgeLeft", "FlowPane && !VemoTextInput && !CodeEditor"},
    {"right", "flow::NudgeRight", "FlowPane && !VemoTextInput && !CodeEditor"},
    {"up", "flow::NudgeUp", "FlowPane && !VemoTextInput && !CodeEditor"},
    {"down", "flow::NudgeDown", "FlowPane && !VemoTextInput && !CodeEditor"},
    {"shift-left", "flow::NudgeLeftFar", "FlowPane && !VemoTextInput && !CodeEditor"},
    {"shift-right", "flow::NudgeRightFar", "FlowPane && !VemoTextInput && !CodeEditor"},
    {"shift-up", "flow::NudgeUpFar", "FlowPane && !VemoTextInput && !CodeEditor"},
    {"shift-down", "flow::NudgeDownFar", "FlowPane && !VemoTextInput && !CodeEditor"},
    {"=", "flow::ZoomIn", "FlowPane && !VemoTextInput && !CodeEditor"},
    {"+", "flow::ZoomIn", "FlowPane && !VemoTextInput && !CodeEditor"},
    {"shift-=", "flow::ZoomIn", "FlowPane && !VemoTextInput && !CodeEditor"},
    {"-", "flow::ZoomOut", "FlowPane && !VemoTextInput && !CodeEditor"},
    {"shift-1", "flow::FitView", "FlowPane && !VemoTextInput && !CodeEditor"},
    {"enter", "flow::SelectFocused", "FlowPane && !VemoTextInput && !CodeEditor"},
    {"c", "flow::ConnectFocused", "FlowPane && !VemoTextInput && !CodeEditor"},
    {"secondary-c", "flow::CopySelection", "FlowPane && !VemoTextInput && !CodeEditor"},
    {"secondary-x", "flow::CutSelection", "FlowPane && !VemoTextInput && !CodeEditor"},
    {"secondary-v", "flow::PasteClipboard", "FlowPane && !VemoTextInput && !CodeEditor"},
    {"secondary-d", "flow::DuplicateSelection", "FlowPane && !VemoTextInput && !CodeEditor"},
};
// clang-format on
static_assert(std::size(flow_bindings) == 23);

}  // namespace vemo_ui::actions
