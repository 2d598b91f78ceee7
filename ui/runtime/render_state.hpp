#pragma once

#include <cstdint>

#include "ui/runtime/entity_id.hpp"

namespace ui {

// Per thread: the view whose render runs right now (none outside a render: version 0), and a count
// of draw passes, incremented at the start of each one. Observers that record what a view reads
// key their records by these two.
EntityId current_view();
std::uint64_t current_draw_pass();

// Marks a view's render for its duration (renders nest: a view renders its child views).
class RenderingView {
  public:
    explicit RenderingView(EntityId view);
    ~RenderingView();
    RenderingView(const RenderingView&) = delete;
    RenderingView& operator=(const RenderingView&) = delete;

  private:
    EntityId previous_;
};

// Starts a draw pass on this thread.
void begin_draw_pass();

}  // namespace ui
