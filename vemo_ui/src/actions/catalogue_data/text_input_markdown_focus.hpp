#pragma once

#include "vemo_ui/src/actions/action_entry.hpp"

#include <iterator>

namespace vemo_ui::actions {

// The text input's actions (a single-line field or a textarea, possibly masked), the Markdown
// view's two and the two of focus traversal.
// Texts are registered exactly as written here, odd ones included.
// clang-format off
inline constexpr ActionEntry text_input_markdown_focus_actions[] = {
    // Caret movement (10)
    {"vemo_text_input::Left",
     "Moves the caret one character left (visually, so backwards in right-to-left text)."},
    {"vemo_text_input::Right", "Moves the caret one character right (visually)."},
    {"vemo_text_input::Up", "Moves the caret up a visual row in a textarea, keeping its column."},
    {"vemo_text_input::Down", "Moves the caret down a visual row in a textarea, keeping its column."},
    {"vemo_text_input::WordLeft", "Moves the caret to the previous word boundary."},
    {"vemo_text_input::WordRight", "Moves the caret to the next word boundary."},
    {"vemo_text_input::Home",
     "Moves the caret to the start of the field, or of the visual row in a textarea."},
    {"vemo_text_input::End", "Moves the caret to the end of the field, or of the visual row in a textarea."},
    {"vemo_text_input::DocumentStart", "Moves the caret to the start of the text."},
    {"vemo_text_input::DocumentEnd", "Moves the caret to the end of the text."},

    // Selection (11)
    {"vemo_text_input::SelectLeft", "Extends the selection one character left."},
    {"vemo_text_input::SelectRight", "Extends the selection one character right."},
    {"vemo_text_input::SelectUp", "Extends the selection up a visual row in a textarea."},
    {"vemo_text_input::SelectDown", "Extends the selection down a visual row in a textarea."},
    {"vemo_text_input::SelectWordLeft", "Extends the selection to the previous word boundary."},
    {"vemo_text_input::SelectWordRight", "Extends the selection to the next word boundary."},
    {"vemo_text_input::SelectHome", "Extends the selection to where [`Home`] goes."},
    {"vemo_text_input::SelectEnd", "Extends the selection to where [`End`] goes."},
    {"vemo_text_input::SelectDocumentStart", "Extends the selection to the start of the text."},
    {"vemo_text_input::SelectDocumentEnd", "Extends the selection to the end of the text."},
    {"vemo_text_input::SelectAll", "Selects the whole text."},

    // Editing (5)
    {"vemo_text_input::Backspace", "Deletes the selection, or the character before the caret."},
    {"vemo_text_input::Delete", "Deletes the selection, or the character after the caret."},
    {"vemo_text_input::DeleteWordLeft", "Deletes back to the previous word boundary."},
    {"vemo_text_input::DeleteWordRight", "Deletes forward to the next word boundary."},
    {"vemo_text_input::Enter",
     "Inserts a line break in a textarea; a single-line field lets it reach an enclosing form."},

    // Clipboard and history (5)
    {"vemo_text_input::Cut", "Copies the selection to the clipboard and deletes it (not in a masked field)."},
    {"vemo_text_input::Copy", "Copies the selection to the clipboard (not in a masked field)."},
    {"vemo_text_input::Paste", "Replaces the selection with the clipboard's text."},
    {"vemo_text_input::Undo", "Undoes the last edit; consecutive typing undoes as one step."},
    {"vemo_text_input::Redo", "Redoes the last undone edit."},

    // Markdown view and focus (4)
    {"vemo_markdown::CopySelection", "Copies the selected text of the focused Markdown document."},
    {"vemo_markdown::SelectAllText", "Selects all of the focused Markdown document's text."},
    {"vemo_focus::FocusNext", "Moves focus to the next tab stop."},
    {"vemo_focus::FocusPrevious", "Moves focus to the previous tab stop."},
};
// clang-format on
static_assert(std::size(text_input_markdown_focus_actions) == 35);

}  // namespace vemo_ui::actions
