#pragma once

#include <optional>

#include "ui/platform/platform.hpp"

namespace ui::testing {

// Window events for renderer tests, which draw into a window that nobody handles input for.
class NoEvents final : public PlatformWindowEvents {
  public:
    void on_frame() override {}
    void on_active_changed(bool) override {}
    void on_hidden_or_minimized_changed(bool) override {}
    void on_bounds_changed() override {}
    void on_appearance_changed() override {}
    void on_close_requested() override {}
    bool on_input(const PlatformInput&) override { return false; }
    std::optional<WindowControlArea> window_control_area_at(Point) const override { return std::nullopt; }
};

}  // namespace ui::testing
