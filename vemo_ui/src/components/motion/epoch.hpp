#pragma once

// The motion epoch: one instant per App, taken from the animation clock on first use. Animations that
// must move in step (spinning icons of one period, synchronised curves) measure their phase from it.

#include "ui/runtime/app.hpp"
#include "ui/tasks/time.hpp"

namespace vemo_ui::components::motion {

ui::Instant motion_epoch(ui::App& app);

}  // namespace vemo_ui::components::motion
