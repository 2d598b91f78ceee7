#pragma once

// What a click on a Button does: the caller's handler, then the asynchronous handler (with
// loading_auto the button is busy until its task ends), then the action target, then the link.

#include <memory>
#include <optional>

#include "ui/input/interactivity.hpp"
#include "ui/runtime/entity.hpp"
#include "vemo_ui/router/src/location.hpp"
#include "vemo_ui/router/src/router.hpp"
#include "vemo_ui/src/components/action/button.hpp"

namespace vemo_ui::components::action {

// The click listener's own copies, taken when the button renders.
struct ButtonClickListener {
    std::optional<vemo_router::LinkTarget> link;
    ui::Entity<bool> busy_state;
    std::shared_ptr<const ClickHandler> on_click;
    std::shared_ptr<const AsyncClickHandler> on_click_async;
    std::shared_ptr<ActionTarget> action_target;
    std::shared_ptr<vemo_router::Router> router;
    bool loading_auto = false;
};

// The listener's body. With loading_auto the busy flag is set (and observers notified) before the
// handler's task is awaited, and cleared when it ends; the foreground task that waits holds the
// flag weakly, so a button gone from the tree, or an App shut down with the task pending (which
// cancels the task), leaves nothing to do.
void button_click(const ButtonClickListener& listener, const ui::ClickEvent& click, ui::Window& window,
                  ui::App& app);

}  // namespace vemo_ui::components::action
