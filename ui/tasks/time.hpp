#pragma once

#include <chrono>

namespace ui {

// Monotonic instants, durations and wall time as the framework's clocks give them.
using Duration = std::chrono::nanoseconds;
using Instant = std::chrono::steady_clock::time_point;
using WallTime = std::chrono::system_clock::time_point;

}  // namespace ui
