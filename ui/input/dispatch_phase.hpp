#pragma once

#include <cstdint>

namespace ui {

// The two phases of an event or action dispatch: capture runs from the window's root towards the
// target, bubble from the target back to the root. Bubble is phase 0.
enum class DispatchPhase : std::uint8_t { Bubble = 0, Capture = 1 };

}  // namespace ui
