#pragma once

// The motion epoch: the instant continuous motion (a spinning icon) is measured from, so that
// everything with one period turns in step. The animation clock's reading at the first use in an
// App, kept as an App global. (It belongs with the motion components and moves there with them.)

#include "ui/tasks/time.hpp"

namespace ui {
class App;
}

namespace vemo_ui::components::motion {

ui::Instant motion_epoch(ui::App& app);

}  // namespace vemo_ui::components::motion
