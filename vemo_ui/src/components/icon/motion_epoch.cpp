/*
 * Reads the animation clock only while the App holds no stored instant; the first call saves its
 * reading, and later calls return it.
 */
#include "vemo_ui/src/components/icon/motion_epoch.hpp"

#include "ui/runtime/app.hpp"

namespace vemo_ui::components::motion {

namespace {

struct MotionEpoch {
    ui::Instant at;
};

}  // namespace

ui::Instant motion_epoch(ui::App& app) {
    if (const MotionEpoch* epoch = app.try_global<MotionEpoch>()) {
        return epoch->at;
    }
    const ui::Instant now = app.animation_clock().now();
    app.set_global(MotionEpoch{now});
    return now;
}

}  // namespace vemo_ui::components::motion
