#include "vemo_ui/src/components/motion/epoch.hpp"

namespace vemo_ui::components::motion {

namespace {

struct MotionEpoch {
    ui::Instant instant;
};

}  // namespace

ui::Instant motion_epoch(ui::App& app) {
    if (const MotionEpoch* epoch = app.try_global<MotionEpoch>()) {
        return epoch->instant;
    }
    // Set while a window draws, this redraws nothing: the epoch is fixed before anyone samples it.
    const ui::Instant now = app.animation_clock().now();
    app.set_global(MotionEpoch{now});
    return now;
}

}  // namespace vemo_ui::components::motion
