/*
 * Carries out one click in a fixed order: the plain handler, the asynchronous one, the action
 * target, then the link. Each step that is present runs, and none waits for the asynchronous task,
 * which is spawned and detached.
 */
#include "vemo_ui/src/components/action/button_click.hpp"

#include "ui/runtime/app.hpp"
#include "ui/window/window.hpp"
#include "vemo_ui/router/src/link.hpp"

namespace vemo_ui::components::action {
namespace {

void set_busy(const ui::Entity<bool>& busy, bool value, ui::App& app) {
    busy.update(app, [value](bool& flag, ui::Context<bool>& cx) {
        flag = value;
        cx.notify();
    });
}

}  // namespace

void button_click(const ButtonClickListener& listener, const ui::ClickEvent& click, ui::Window& window,
                  ui::App& app) {
    if (listener.on_click) {
        (*listener.on_click)(click, window, app);
    }
    if (listener.on_click_async) {
        ui::Task<void> task = (*listener.on_click_async)(click, window, app);
        if (listener.loading_auto && listener.busy_state) {
            // Set before the spawn, so a task that finishes quickly cannot have its false
            // overwritten.
            set_busy(listener.busy_state, true, app);
            // Holding the flag weakly lets it go away with its button while the task runs; the
            // upgrade then fails and nothing is written.
            app.spawn([weak = listener.busy_state.downgrade(),
                       task = std::move(task)](ui::App& a) mutable -> ui::Task<void> {
                   if (task.valid()) {
                       co_await std::move(task);
                   }
                   if (const std::optional<ui::Entity<bool>> busy = weak.upgrade()) {
                       set_busy(*busy, false, a);
                   }
               })
                .detach();
        } else if (task.valid()) {
            app.spawn(std::move(task)).detach();
        }
    }
    if (listener.action_target) {
        listener.action_target->run(window, app);
    }
    if (listener.link) {
        vemo_router::route_click(*listener.link, listener.router, click, window, app);
    }
}

}  // namespace vemo_ui::components::action
