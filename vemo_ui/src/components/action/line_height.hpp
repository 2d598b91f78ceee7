#pragma once

// The line height of a label for a font size, shared by the Button, the check control and the
// Avatar so that text of one size sits alike in each.

namespace vemo_ui::components::action {

// Font size and result in pixels. The common type sizes take the type scale's heights; other
// sizes up to 47 px get one and a half times the size, larger ones the size itself. A size that
// is not finite or not positive gives 0.
float line_height_for(float font_size);

}  // namespace vemo_ui::components::action
