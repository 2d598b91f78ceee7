/*
 * Feeds the application's toast list through an ordinary Toaster. app_wide_toaster finds the kept
 * host and hands it the newest options, then drawing that host's view calls render, which combines
 * those options with the current list. Closings reported by the drawn Toaster come back through
 * dismissing_open_change to the same list.
 */
#include "vemo_ui/src/components/toasts/toast_host.hpp"

#include "ui/runtime/app.hpp"
#include "vemo_ui/src/components/toasts/toast_list.hpp"

namespace vemo_ui::components::toasts {

ui::AnyElement ToastHost::render(ui::Window&, ui::Context<ToastHost>& cx) {
    feedback::Toaster drawn = options_;
    drawn.toasts = read_toast_list(cx.app());
    // Left set, the flag would make the drawn copy ask for the host again from inside the host.
    drawn.app_wide = false;
    drawn.on_open_change = dismissing_open_change(options_.on_open_change);
    return drawn;
}

ui::AnyElement app_wide_toaster(feedback::Toaster options, ui::Window& window, ui::App& app) {
    // The caller's toasts are never drawn here; the host draws the list.
    options.toasts.clear();
    const ui::Entity<ToastHost> host = window.use_keyed_state<ToastHost>(
        "vemo-app-toaster", app, [&](ui::Window&, ui::App&) { return ToastHost(options); });
    // Replaces the options on later renders too, when the kept host is reused; the factory above
    // copies them because they are moved from here.
    host.update(app, [&](ToastHost& h, ui::Context<ToastHost>&) { h.set_options(std::move(options)); });
    return ui::AnyView(host);
}

feedback::SharedOpenChange dismissing_open_change(feedback::SharedOpenChange inner) {
    return std::make_shared<const feedback::OpenChangeCallback>(
        [inner = std::move(inner)](const std::string& id, bool open, ui::Window& window, ui::App& app) {
            if (!open) {
                dismiss_toast(id, app);
            }
            if (inner) {
                (*inner)(id, open, window, app);
            }
        });
}

}  // namespace vemo_ui::components::toasts
