#pragma once

// The per-frame accessibility tree as text: one line a node, indented two spaces a level, in the
// tree's order. Tests and the gallery read it; it is also the shape of what a bridge to the
// operating system's screen readers will read from the same tree (a later change), so the tree,
// not this text, stays the source of truth.
//
//   button "Save" focused disabled value="3 of 5" (10,20 80x24)
//
// A line has the role, the name in double quotes when there is one (quotes, backslashes and line
// breaks in it escaped as \", \\ and \n, so a node stays one line), the states that are set
// (focused, disabled, selected, expanded/collapsed, checked/unchecked/mixed, invalid, required),
// the value text or the number with its range, the position in its set, the live setting, and the
// bounds in window coordinates.

#include <string>
#include <string_view>

#include "ui/accessibility/accessibility.hpp"

namespace ui {

std::string accessibility_text_dump(const AccessibilityTree& tree);

// A text in double quotes on one line, as the dump writes names: quotes, backslashes and line
// breaks escaped (\", \\, \n, \r, \t).
std::string quoted_text(std::string_view text);

}  // namespace ui
