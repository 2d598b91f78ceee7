#pragma once

#include "vemo_ui/src/actions/default_binding.hpp"

#include <iterator>

namespace vemo_ui::actions {

// The text input's basic editing keys and its commands written with "secondary".
// clang-format off
inline constexpr DefaultBinding text_input_bindings[] = {
    {"backspace", "vemo_text_input::Backspace", "VemoTextInput"},
    {"delete", "vemo_text_input::Delete", "VemoTextInput"},
    {"left", "vemo_text_input::Left", "VemoTextInput"},
    {"right", "vemo_text_input::Right", "VemoTextInput"},
    {"shift-left", "vemo_text_input::SelectLeft", "VemoTextInput"},
    {"shift-right", "vemo_text_input::SelectRight", "VemoTextInput"},
    {"secondary-a", "vemo_text_input::SelectAll", "VemoTextInput"},
    {"secondary-v", "vemo_text_input::Paste", "VemoTextInput"},
    {"secondary-c", "vemo_text_input::Copy", "VemoTextInput"},
    {"secondary-x", "vemo_text_input::Cut", "VemoTextInput"},
    {"secondary-z", "vemo_text_input::Undo", "VemoTextInput"},
    {"secondary-shift-z", "vemo_text_input::Redo", "VemoTextInput"},
    {"home", "vemo_text_input::Home", "VemoTextInput"},
    {"end", "vemo_text_input::End", "VemoTextInput"},
    {"shift-home", "vemo_text_input::SelectHome", "VemoTextInput"},
    {"shift-end", "vemo_text_input::SelectEnd", "VemoTextInput"},
    {"enter", "vemo_text_input::Enter", "VemoTextInput"},
    {"up", "vemo_text_input::Up", "VemoTextInput"},
    {"down", "vemo_text_input::Down", "VemoTextInput"},
    {"shift-up", "vemo_text_input::SelectUp", "VemoTextInput"},
    {"shift-down", "vemo_text_input::SelectDown", "VemoTextInput"},
};
// clang-format on
static_assert(std::size(text_input_bindings) == 21);

// The text input's keys written with "ctrl" (word- and document-wise movement, selection and
// deletion) and the alternates Control+Y, Control+Insert, Shift+Insert and Shift+Delete.
// clang-format off
inline constexpr DefaultBinding text_input_alternate_bindings[] = {
    {"ctrl-left", "vemo_text_input::WordLeft", "VemoTextInput"},
    {"ctrl-right", "vemo_text_input::WordRight", "VemoTextInput"},
    {"ctrl-shift-left", "vemo_text_input::SelectWordLeft", "VemoTextInput"},
    {"ctrl-shift-right", "vemo_text_input::SelectWordRight", "VemoTextInput"},
    {"ctrl-backspace", "vemo_text_input::DeleteWordLeft", "VemoTextInput"},
    {"ctrl-delete", "vemo_text_input::DeleteWordRight", "VemoTextInput"},
    {"ctrl-home", "vemo_text_input::DocumentStart", "VemoTextInput"},
    {"ctrl-end", "vemo_text_input::DocumentEnd", "VemoTextInput"},
    {"ctrl-shift-home", "vemo_text_input::SelectDocumentStart", "VemoTextInput"},
    {"ctrl-shift-end", "vemo_text_input::SelectDocumentEnd", "VemoTextInput"},
    {"ctrl-y", "vemo_text_input::Redo", "VemoTextInput"},
    {"ctrl-insert", "vemo_text_input::Copy", "VemoTextInput"},
    {"shift-insert", "vemo_text_input::Paste", "VemoTextInput"},
    {"shift-delete", "vemo_text_input::Cut", "VemoTextInput"},
};
// clang-format on
static_assert(std::size(text_input_alternate_bindings) == 14);

// The Markdown view's copy and select-all.
// clang-format off
inline constexpr DefaultBinding markdown_bindings[] = {
    {"secondary-c", "vemo_markdown::CopySelection", "VemoMarkdown"},
    {"secondary-a", "vemo_markdown::SelectAllText", "VemoMarkdown"},
    {"ctrl-insert", "vemo_markdown::CopySelection", "VemoMarkdown"},
};
// clang-format on
static_assert(std::size(markdown_bindings) == 3);

}  // namespace vemo_ui::actions
