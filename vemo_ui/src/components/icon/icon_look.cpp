/*
 * Supplies a default look, with motion following the application's flag, and one shared start
 * instant for spins.
 */
#include "vemo_ui/src/components/icon/icon_look.hpp"

#include "ui/runtime/app.hpp"

namespace vemo_ui::components::icon {

namespace {

struct MotionEpoch {
    ui::Instant at;
};

}  // namespace

IconLook icon_look(ui::App& app) {
    IconLook look;
    look.text = ui::black();
    look.motion_allowed = !app.reduced_motion();
    return look;
}

ui::Instant motion_epoch(ui::App& app) {
    if (const MotionEpoch* epoch = app.try_global<MotionEpoch>()) {
        return epoch->at;
    }
    // The first reading is stored in the App, so later callers get the same instant and their
    // spins keep in step.
    const ui::Instant now = app.animation_clock().now();
    app.set_global(MotionEpoch{now});
    return now;
}

}  // namespace vemo_ui::components::icon
