#pragma once

// The colour family a control is drawn in. One byte; where a record field is optional, 255 stands
// for "none" in stored form (an optional in the records themselves).

#include <cstdint>

namespace vemo_ui::components::action {

enum class ColorRole : std::uint8_t {
    Primary = 0,
    Secondary = 1,
    Neutral = 2,  // the neutral text, background and border tokens
    Success = 3,
    Warning = 4,
    Error = 5,
    Info = 6,
};

inline constexpr std::uint8_t kNoColorRole = 255;
inline constexpr int kColorRoleCount = 7;

}  // namespace vemo_ui::components::action
