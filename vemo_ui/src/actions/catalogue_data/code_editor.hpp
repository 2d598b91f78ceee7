#pragma once

#include "vemo_ui/src/actions/action_entry.hpp"

#include <iterator>

namespace vemo_ui::actions {

// The code editor's actions: carets and selections (several carets may be active at once),
// editing, clipboard and history, folding, find and replace, completions, code actions, signature
// help, snippets, diagnostics and two modes.
// Texts are registered exactly as written here, odd ones included.
// clang-format off
inline constexpr ActionEntry code_editor_actions[] = {
    // Caret movement (12)
    {"code_editor::MoveLeft", "Moves each caret one character left."},
    {"code_editor::MoveRight", "Moves each caret one character right."},
    {"code_editor::MoveUp", "Moves each caret up a row."},
    {"code_editor::MoveDown", "Moves each caret down a row."},
    {"code_editor::MoveWordLeft", "Moves each caret to the start of the word before it."},
    {"code_editor::MoveWordRight", "Moves each caret to the end of the word after it."},
    {"code_editor::MoveLineStart",
     "Moves each caret to its line's first non-blank column, or the line's start when there."},
    {"code_editor::MoveLineEnd", "Moves each caret to the end of its line."},
    {"code_editor::PageUp", "Moves the caret up a page."},
    {"code_editor::PageDown", "Moves the caret down a page."},
    {"code_editor::MoveDocStart", "Moves the caret to the start of the document."},
    {"code_editor::MoveDocEnd", "Moves the caret to the end of the document."},

    // Selection (14)
    {"code_editor::SelectLeft", "Extends each selection one character left."},
    {"code_editor::SelectRight", "Extends each selection one character right."},
    {"code_editor::SelectUp", "Extends each selection up a row."},
    {"code_editor::SelectDown", "Extends each selection down a row."},
    {"code_editor::SelectWordLeft", "Extends each selection to the start of the word before it."},
    {"code_editor::SelectWordRight", "Extends each selection to the end of the word after it."},
    {"code_editor::SelectLineStart",
     "Extends each selection to its line's first non-blank column, or the line's start."},
    {"code_editor::SelectLineEnd", "Extends each selection to the end of its line."},
    {"code_editor::SelectPageUp", "Extends the selection up a page."},
    {"code_editor::SelectPageDown", "Extends the selection down a page."},
    {"code_editor::SelectDocStart", "Extends the selection to the start of the document."},
    {"code_editor::SelectDocEnd", "Extends the selection to the end of the document."},
    {"code_editor::SelectAll", "Selects the whole document."},
    {"code_editor::SelectLine",
     "Selects each caret's line, or grows a selection of whole lines by the next."},

    // Several carets (4)
    {"code_editor::AddCursorAbove", "Adds a caret on the row above."},
    {"code_editor::AddCursorBelow", "Adds a caret on the row below."},
    {"code_editor::SelectNextOccurrence",
     "Selects the word under the caret, then adds the next occurrence of the selection."},
    {"code_editor::SelectAllOccurrences",
     "Selects every occurrence of the selection or the word under the caret."},

    // Editing (14)
    {"code_editor::Backspace", "Deletes each selection, or the character before each caret."},
    {"code_editor::Delete", "Deletes each selection, or the character after each caret."},
    {"code_editor::DeleteWordLeft", "Deletes from each caret to the start of the word before it."},
    {"code_editor::DeleteWordRight", "Deletes from each caret to the end of the word after it."},
    {"code_editor::Newline", "Inserts a line break at each caret, keeping the line's indentation."},
    {"code_editor::NewlineAbove", "Opens a new line above each caret's line."},
    {"code_editor::NewlineBelow", "Opens a new line below each caret's line."},
    {"code_editor::Indent",
     "Indents the selected lines, or pads each caret to the next tab stop (or moves focus on)."},
    {"code_editor::Outdent", "Outdents the selected lines (or moves focus back while Tab moves focus)."},
    {"code_editor::DuplicateLine", "Duplicates the selected lines."},
    {"code_editor::MoveLineUp", "Moves the selected lines up one line."},
    {"code_editor::MoveLineDown", "Moves the selected lines down one line."},
    {"code_editor::DeleteLine", "Deletes the selected lines."},
    {"code_editor::ToggleComment", "Comments or uncomments the selected lines."},

    // Clipboard and history (5)
    {"code_editor::Cut", "Cuts the selections, or each caret's whole line when nothing is selected."},
    {"code_editor::Copy", "Copies the selections, or each caret's whole line when nothing is selected."},
    {"code_editor::Paste",
     "Pastes the clipboard, one part per caret when it was copied from as many carets."},
    {"code_editor::Undo", "Undoes the last edit."},
    {"code_editor::Redo", "Redoes the last undone edit."},

    // Folding (4)
    {"code_editor::Fold", "Folds the innermost block around the caret."},
    {"code_editor::Unfold", "Unfolds the fold on the caret's line."},
    {"code_editor::FoldAll", "Folds every outermost foldable block."},
    {"code_editor::UnfoldAll", "Removes every fold."},

    // Find and replace (10)
    {"code_editor::Find", "Opens the find bar."},
    {"code_editor::FindReplace", "Opens the find bar with the replace field."},
    {"code_editor::CloseFind", "Closes the find bar."},
    {"code_editor::FindNext", "Selects the next match."},
    {"code_editor::FindPrevious", "Selects the previous match."},
    {"code_editor::ReplaceNext", "Replaces the current match and moves to the next."},
    {"code_editor::ReplaceAll", "Replaces every match."},
    {"code_editor::ToggleMatchCase", "Toggles case-sensitive find."},
    {"code_editor::ToggleWholeWord", "Toggles whole-word find."},
    {"code_editor::ToggleRegex", "Toggles regular-expression find."},

    // Completions (4)
    {"code_editor::ShowCompletions", "Opens the completion menu."},
    {"code_editor::ConfirmCompletion", "Inserts the highlighted completion."},
    {"code_editor::SelectNextCompletion", "Highlights the next completion."},
    {"code_editor::SelectPreviousCompletion", "Highlights the previous completion."},

    // Code actions (4)
    {"code_editor::ShowCodeActions", "Opens or closes the code actions menu."},
    {"code_editor::ConfirmCodeAction", "Applies the highlighted code action."},
    {"code_editor::SelectNextCodeAction", "Highlights the next code action."},
    {"code_editor::SelectPreviousCodeAction", "Highlights the previous code action."},

    // Signature help (3)
    {"code_editor::ShowSignatureHelp", "Shows the signature help for the call around the caret."},
    {"code_editor::NextSignature", "Shows the next signature."},
    {"code_editor::PreviousSignature", "Shows the previous signature."},

    // Snippets (2)
    {"code_editor::NextSnippetStop", "Moves to the snippet's next tab stop."},
    {"code_editor::PreviousSnippetStop", "Moves to the snippet's previous tab stop."},

    // Diagnostics (2)
    {"code_editor::GoToDiagnostic", "Moves to the next diagnostic and shows its message."},
    {"code_editor::GoToPreviousDiagnostic", "Moves to the previous diagnostic and shows its message."},

    // Modes and leaving (3)
    {"code_editor::ToggleTabFocus", "Toggles whether Tab moves focus instead of indenting."},
    {"code_editor::ToggleSoftWrap", "Toggles soft wrapping at the editor's width."},
    {"code_editor::Cancel",
     "Closes the open popover or find bar, or collapses to one caret; otherwise propagates."},
};
// clang-format on
static_assert(std::size(code_editor_actions) == 81);

}  // namespace vemo_ui::actions
