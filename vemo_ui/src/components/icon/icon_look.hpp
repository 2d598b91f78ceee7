#pragma once

// What the Icon reads of the theme, and the motion epoch its spin is measured from.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "ui/core/color.hpp"
#include "ui/tasks/time.hpp"

namespace ui {
class App;
}

namespace vemo_ui::components::icon {

struct IconOverrideEntry {
    std::string key;
    std::string icon_name;
};

struct IconLook {
    ui::Hsla text;
    std::uint8_t family = 0;
    std::shared_ptr<const std::vector<IconOverrideEntry>> override_list;
    std::uint64_t spin_period_ms = 900;
    bool motion_allowed = true;  // neither the theme's reduce_motion nor the application's flag

    std::span<const IconOverrideEntry> overrides() const {
        return override_list ? std::span<const IconOverrideEntry>(*override_list)
                             : std::span<const IconOverrideEntry>();
    }
};

IconLook icon_look(ui::App& app);

// The instant spins are measured from: the animation clock at its first use in this App.
ui::Instant motion_epoch(ui::App& app);

}  // namespace vemo_ui::components::icon
