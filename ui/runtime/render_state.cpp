/*
 * Keeps the current view and the draw pass count per thread; RenderingView saves the outer view
 * and restores it, so nested renders must end in reverse order.
 */
#include "ui/runtime/render_state.hpp"

namespace ui {

namespace {
thread_local EntityId t_current_view;
thread_local std::uint64_t t_draw_pass = 0;
}  // namespace

EntityId current_view() {
    return t_current_view;
}
std::uint64_t current_draw_pass() {
    return t_draw_pass;
}
void begin_draw_pass() {
    ++t_draw_pass;
}

RenderingView::RenderingView(EntityId view) : previous_(t_current_view) {
    t_current_view = view;
}
RenderingView::~RenderingView() {
    t_current_view = previous_;
}

}  // namespace ui
