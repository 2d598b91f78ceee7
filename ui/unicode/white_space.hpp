#pragma once

namespace ui {

// Whether `c` has the Unicode White_Space property (spaces, tabs, line and paragraph breaks, the
// no-break and ideographic spaces; not the zero-width characters), from the Unicode Character
// Database's table.
bool is_white_space(char32_t c);

}  // namespace ui
