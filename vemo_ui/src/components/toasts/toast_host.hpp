#pragma once

// ToastHost: what an application-wide Toaster draws instead of itself. A view kept in element state
// under "vemo-app-toaster" of the scope the Toaster renders in, holding that Toaster's options as of
// its last render; drawn, it shows an ordinary Toaster filled with the application's toast list,
// whose every closed toast is dismissed in the list before the caller's own on_open_change hears of
// it. Reading the list makes the host draw again whenever the list changes. UI thread only.

#include "ui/elements/element.hpp"
#include "ui/runtime/context.hpp"
#include "vemo_ui/src/components/toasts/toaster.hpp"

namespace vemo_ui::components::toasts {

class ToastHost {
  public:
    explicit ToastHost(feedback::Toaster options) : options_(std::move(options)) {}

    const feedback::Toaster& options() const { return options_; }
    // Asks for no redraw: the Toaster that replaces them draws the host in the same pass.
    void set_options(feedback::Toaster options) { options_ = std::move(options); }

    ui::AnyElement render(ui::Window& window, ui::Context<ToastHost>& cx);

  private:
    feedback::Toaster options_;
};

// The application-wide mode of a Toaster: the host under "vemo-app-toaster", its options replaced
// by `options`, drawn as a view.
ui::AnyElement app_wide_toaster(feedback::Toaster options, ui::Window& window, ui::App& app);

// The open-change callback of the host's Toaster: dismisses a toast reported closed, then tells
// `inner` (when there is one) with the same arguments; a report of open only goes on to `inner`.
feedback::SharedOpenChange dismissing_open_change(feedback::SharedOpenChange inner);

}  // namespace vemo_ui::components::toasts
