#pragma once

#include "vemo_ui/src/actions/default_binding.hpp"

#include <iterator>

namespace vemo_ui::actions {

// The code editor's own keys, then its find bar's and replace field's, then those of its state
// flags. Each state-flag row follows the "CodeEditor" row of the same keystroke, so that it ranks
// first while the flag is set on the editor's own key context.
// clang-format off
inline constexpr DefaultBinding code_editor_bindings[] = {
    {"left", "code_editor::MoveLeft", "CodeEditor"},
    {"right", "code_editor::MoveRight", "CodeEditor"},
    {"up", "code_editor::MoveUp", "CodeEditor"},
    {"down", "code_editor::MoveDown", "CodeEditor"},
    {"shift-left", "code_editor::SelectLeft", "CodeEditor"},
    {"shift-right", "code_editor::SelectRight", "CodeEditor"},
    {"shift-up", "code_editor::SelectUp", "CodeEditor"},
    {"shift-down", "code_editor::SelectDown", "CodeEditor"},
    {"home", "code_editor::MoveLineStart", "CodeEditor"},
    {"end", "code_editor::MoveLineEnd", "CodeEditor"},
    {"shift-home", "code_editor::SelectLineStart", "CodeEditor"},
    {"shift-end", "code_editor::SelectLineEnd", "CodeEditor"},
    {"pageup", "code_editor::PageUp", "CodeEditor"},
    {"pagedown", "code_editor::PageDown", "CodeEditor"},
    {"shift-pageup", "code_editor::SelectPageUp", "CodeEditor"},
    {"shift-pagedown", "code_editor::SelectPageDown", "CodeEditor"},
    {"backspace", "code_editor::Backspace", "CodeEditor"},
    {"shift-backspace", "code_editor::Backspace", "CodeEditor"},
    {"delete", "code_editor::Delete", "CodeEditor"},
    {"enter", "code_editor::Newline", "CodeEditor"},
    {"shift-enter", "code_editor::Newline", "CodeEditor"},
    {"secondary-enter", "code_editor::NewlineBelow", "CodeEditor"},
    {"secondary-shift-enter", "code_editor::NewlineAbove", "CodeEditor"},
    {"tab", "code_editor::Indent", "CodeEditor"},
    {"shift-tab", "code_editor::Outdent", "CodeEditor"},
    {"secondary-]", "code_editor::Indent", "CodeEditor"},
    {"secondary-[", "code_editor::Outdent", "CodeEditor"},
    {"secondary-a", "code_editor::SelectAll", "CodeEditor"},
    {"secondary-l", "code_editor::SelectLine", "CodeEditor"},
    {"secondary-c", "code_editor::Copy", "CodeEditor"},
    {"secondary-x", "code_editor::Cut", "CodeEditor"},
    {"secondary-v", "code_editor::Paste", "CodeEditor"},
    {"secondary-z", "code_editor::Undo", "CodeEditor"},
    {"secondary-shift-z", "code_editor::Redo", "CodeEditor"},
    {"alt-shift-down", "code_editor::DuplicateLine", "CodeEditor"},
    {"secondary-shift-d", "code_editor::DuplicateLine", "CodeEditor"},
    {"alt-up", "code_editor::MoveLineUp", "CodeEditor"},
    {"alt-down", "code_editor::MoveLineDown", "CodeEditor"},
    {"secondary-shift-k", "code_editor::DeleteLine", "CodeEditor"},
    {"secondary-/", "code_editor::ToggleComment", "CodeEditor"},
    {"secondary-d", "code_editor::SelectNextOccurrence", "CodeEditor"},
    {"secondary-shift-l", "code_editor::SelectAllOccurrences", "CodeEditor"},
    {"escape", "code_editor::Cancel", "CodeEditor"},
    {"secondary-shift-[", "code_editor::Fold", "CodeEditor"},
    {"secondary-shift-]", "code_editor::Unfold", "CodeEditor"},
    {"secondary-k secondary-0", "code_editor::FoldAll", "CodeEditor"},
    {"secondary-k secondary-j", "code_editor::UnfoldAll", "CodeEditor"},
    {"ctrl-m", "code_editor::ToggleTabFocus", "CodeEditor"},
    {"alt-z", "code_editor::ToggleSoftWrap", "CodeEditor"},
    {"secondary-f", "code_editor::Find", "CodeEditor"},
    {"f3", "code_editor::FindNext", "CodeEditor"},
    {"shift-f3", "code_editor::FindPrevious", "CodeEditor"},
    {"secondary-g", "code_editor::FindNext", "CodeEditor"},
    {"secondary-shift-g", "code_editor::FindPrevious", "CodeEditor"},
    {"enter", "code_editor::FindNext", "CodeEditorFind"},
    {"shift-enter", "code_editor::FindPrevious", "CodeEditorFind"},
    {"f3", "code_editor::FindNext", "CodeEditorFind"},
    {"shift-f3", "code_editor::FindPrevious", "CodeEditorFind"},
    {"escape", "code_editor::CloseFind", "CodeEditorFind"},
    {"alt-c", "code_editor::ToggleMatchCase", "CodeEditorFind"},
    {"alt-w", "code_editor::ToggleWholeWord", "CodeEditorFind"},
    {"alt-r", "code_editor::ToggleRegex", "CodeEditorFind"},
    {"enter", "code_editor::ReplaceNext", "CodeEditorReplace"},
    {"secondary-alt-enter", "code_editor::ReplaceAll", "CodeEditorReplace"},
    {"ctrl-space", "code_editor::ShowCompletions", "CodeEditor"},
    {"ctrl-shift-space", "code_editor::ShowSignatureHelp", "CodeEditor"},
    {"secondary-.", "code_editor::ShowCodeActions", "CodeEditor"},
    {"f8", "code_editor::GoToDiagnostic", "CodeEditor"},
    {"shift-f8", "code_editor::GoToPreviousDiagnostic", "CodeEditor"},
    {"tab", "code_editor::NextSnippetStop", "in_snippet"},
    {"shift-tab", "code_editor::PreviousSnippetStop", "in_snippet"},
    {"down", "code_editor::NextSignature", "showing_signatures"},
    {"up", "code_editor::PreviousSignature", "showing_signatures"},
    {"down", "code_editor::SelectNextCompletion", "showing_completions"},
    {"ctrl-n", "code_editor::SelectNextCompletion", "showing_completions"},
    {"up", "code_editor::SelectPreviousCompletion", "showing_completions"},
    {"ctrl-p", "code_editor::SelectPreviousCompletion", "showing_completions"},
    {"enter", "code_editor::ConfirmCompletion", "showing_completions"},
    {"tab", "code_editor::ConfirmCompletion", "showing_completions"},
    {"down", "code_editor::SelectNextCodeAction", "showing_code_actions"},
    {"up", "code_editor::SelectPreviousCodeAction", "showing_code_actions"},
    {"enter", "code_editor::ConfirmCodeAction", "showing_code_actions"},
};
// clang-format on
static_assert(std::size(code_editor_bindings) == 82);

// The code editor's keys written with "ctrl" and the alternates Control+Y, Control+Insert,
// Shift+Insert, Shift+Delete and Control+H.
// clang-format off
inline constexpr DefaultBinding code_editor_alternate_bindings[] = {
    {"ctrl-left", "code_editor::MoveWordLeft", "CodeEditor"},
    {"ctrl-right", "code_editor::MoveWordRight", "CodeEditor"},
    {"ctrl-shift-left", "code_editor::SelectWordLeft", "CodeEditor"},
    {"ctrl-shift-right", "code_editor::SelectWordRight", "CodeEditor"},
    {"ctrl-backspace", "code_editor::DeleteWordLeft", "CodeEditor"},
    {"ctrl-delete", "code_editor::DeleteWordRight", "CodeEditor"},
    {"ctrl-home", "code_editor::MoveDocStart", "CodeEditor"},
    {"ctrl-end", "code_editor::MoveDocEnd", "CodeEditor"},
    {"ctrl-shift-home", "code_editor::SelectDocStart", "CodeEditor"},
    {"ctrl-shift-end", "code_editor::SelectDocEnd", "CodeEditor"},
    {"ctrl-alt-up", "code_editor::AddCursorAbove", "CodeEditor"},
    {"ctrl-alt-down", "code_editor::AddCursorBelow", "CodeEditor"},
    {"ctrl-y", "code_editor::Redo", "CodeEditor"},
    {"ctrl-insert", "code_editor::Copy", "CodeEditor"},
    {"shift-insert", "code_editor::Paste", "CodeEditor"},
    {"shift-delete", "code_editor::Cut", "CodeEditor"},
    {"ctrl-h", "code_editor::FindReplace", "CodeEditor"},
};
// clang-format on
static_assert(std::size(code_editor_alternate_bindings) == 17);

}  // namespace vemo_ui::actions
