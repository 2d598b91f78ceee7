#pragma once

// The four ways an overlay's motion is off, shared by the presence and the Modal tests: its own
// animate flag, a theme without transition time, the theme's reduced motion, the App's.

#include <cstdint>
#include <memory>

#include "ui/runtime/app.hpp"
#include "vemo_ui/src/theme/design/theme.hpp"

namespace vemo_ui::components::overlay::testing {

struct MotionOffCase {
    const char* what;
    bool animate = true;
    std::uint64_t transition_ms = 150;
    bool theme_reduces = false;
    bool app_reduces = false;

    // Installs the theme and the App's flag of this case (the overlay's animate flag is the caller's).
    void apply(ui::App& app) const {
        auto shown = std::make_shared<theme::Theme>(*theme::theme(app));
        shown->transition_ms = transition_ms;
        shown->reduce_motion = theme_reduces;
        theme::set_theme(app, shown);
        app.set_reduced_motion(app_reduces);
    }
};

inline constexpr MotionOffCase kMotionOffCases[] = {
    {"animate off", false},
    {"a theme without transition time", true, 0},
    {"the theme reduces motion", true, 150, true},
    {"the App reduces motion", true, 150, false, true},
};

}  // namespace vemo_ui::components::overlay::testing
