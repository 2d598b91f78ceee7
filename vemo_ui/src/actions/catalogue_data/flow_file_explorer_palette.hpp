#pragma once

#include "vemo_ui/src/actions/action_entry.hpp"

#include <iterator>

namespace vemo_ui::actions {

// The node-graph pane's actions, the file explorer's and the action palette's one.
// Texts are registered exactly as written here, odd ones included.
// clang-format off
inline constexpr ActionEntry flow_file_explorer_palette_actions[] = {
    // Flow: nudging (8)
    {"flow::NudgeLeft", "Moves the selection 5 units."},
    {"flow::NudgeRight", "Moves the selection 5 units right."},
    {"flow::NudgeUp", "Moves the selection 5 units up."},
    {"flow::NudgeDown", "Moves the selection 5 units down."},
    {"flow::NudgeLeftFar", "Moves the selection 20 units."},
    {"flow::NudgeRightFar", "Moves the selection 20 units right."},
    {"flow::NudgeUpFar", "Moves the selection 20 units up."},
    {"flow::NudgeDownFar", "Moves the selection 20 units down."},

    // Flow: view (3)
    {"flow::ZoomIn", "Zooms in by a factor of 1.2 about the pane's center."},
    {"flow::ZoomOut", "Zooms out by a factor of 1.2 about the pane's center."},
    {"flow::FitView", "Fits every node in the pane."},

    // Flow: selection and connections (4)
    {"flow::SelectAll", "Selects every node."},
    {"flow::ClearSelection", "Clears the selection."},
    {"flow::SelectFocused", "Selects the focused node or edge."},
    {"flow::ConnectFocused", "Starts a connection from the focused node, or ends the one in progress on it."},

    // Flow: clipboard and removal (5)
    {"flow::CopySelection", "Copies the selected nodes and the edges between them."},
    {"flow::CutSelection", "Copies the selection, then removes it."},
    {"flow::PasteClipboard", "Adds what was copied, offset, and selects it."},
    {"flow::DuplicateSelection", "Copies and pastes the selection in one step."},
    {"flow::DeleteSelection", "Removes the selected nodes and edges."},

    // File explorer: entries (6)
    {"file_explorer::NewFile", "Creates a file in the focused folder, named in place."},
    {"file_explorer::NewFolder", "Creates a folder in the focused folder, named in place."},
    {"file_explorer::Rename", "Renames the focused entry in place."},
    {"file_explorer::Duplicate", "Copies the selected entries beside themselves."},
    {"file_explorer::Delete", "Moves the selected entries to the trash."},
    {"file_explorer::DeletePermanently", "Deletes the selected entries for good, after asking."},

    // File explorer: clipboard (4)
    {"file_explorer::Cut", "Cuts the selected entries, to move them with Paste."},
    {"file_explorer::Copy", "Copies the selected entries, to copy them with Paste."},
    {"file_explorer::Paste", "Pastes cut or copied entries into the focused folder."},
    {"file_explorer::CopyPath", "Copies the selected entries' paths as text."},

    // File explorer: selection, folders and history (5)
    {"file_explorer::SelectAll", "Selects every shown entry."},
    {"file_explorer::CollapseAll", "Closes every open folder."},
    {"file_explorer::Refresh", "Reads every open folder again."},
    {"file_explorer::Undo", "Undoes the last file operation."},
    {"file_explorer::Redo", "Redoes the last undone file operation."},

    // Action palette (1)
    {"action_palette::ToggleActionPalette", "Opens the command palette, or closes it."},
};
// clang-format on
static_assert(std::size(flow_file_explorer_palette_actions) == 36);

}  // namespace vemo_ui::actions
