#pragma once

// A scroll container's shared record: where its content is scrolled to, and what the last layout
// said of it. Offsets are 0 at the start of the content and negative as the content moves up or
// left, down to minus the maximum offset.

#include <memory>

#include "ui/core/geometry.hpp"

namespace ui {

class ScrollHandle {
  public:
    ScrollHandle() : state_(std::make_shared<State>()) {}

    Point offset() const { return state_->offset; }
    // Clamped to the range the last layout allowed.
    void set_offset(Point offset);
    // The container's bounds in the window, as last laid out.
    Bounds bounds() const { return state_->bounds; }
    // How far the content reaches beyond the container on each axis (never negative).
    Size max_offset() const { return state_->max_offset; }
    // Makes the horizontal range run from 0 to the maximum instead of from minus the maximum to 0
    // (right-to-left content that starts at the right edge).
    void set_horizontal_range_positive(bool positive) { state_->horizontal_positive = positive; }
    bool horizontal_range_positive() const { return state_->horizontal_positive; }
    bool same_as(const ScrollHandle& other) const { return state_ == other.state_; }

    // Layout: records the container and its content, and clamps the offset to the new range.
    void update_layout(Bounds bounds, Size max_offset);

  private:
    struct State {
        Point offset;
        Bounds bounds;
        Size max_offset;
        bool horizontal_positive = false;
    };
    std::shared_ptr<State> state_;
};

}  // namespace ui
