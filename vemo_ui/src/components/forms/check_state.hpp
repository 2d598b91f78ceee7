#pragma once

// What a check control shows. One byte; the values are fixed (0, 1, 2) because form state and
// accessibility read them as they are.

#include <cstdint>

namespace vemo_ui::components::forms {

enum class CheckState : std::uint8_t {
    Unchecked = 0,
    Checked = 1,
    Indeterminate = 2,  // neither: some of what the control stands for is checked
};

}  // namespace vemo_ui::components::forms
