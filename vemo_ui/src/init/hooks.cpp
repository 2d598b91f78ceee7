#include "vemo_ui/src/init/hooks.hpp"

#include <utility>

#include "vemo_ui/src/components/announce/announce.hpp"

namespace vemo_ui::init {
namespace {

// FIXME: the overlay store's confirm_leave_page ("Leave this page?", "Leave", "Stay",
// "i-lucide-triangle-alert", the error colour) replaces this; until then the answer is "Stay", so
// that nothing is left behind unasked.
ui::Task<bool> confirm_leave_page(std::optional<std::string> /*description*/, ui::App& /*app*/) {
    co_return false;
}

}  // namespace

void install_hooks(ui::App& app) {
    app.set_global(AnnounceHook{std::make_shared<const AnnounceHook::Callback>(
        [](std::string_view text, ui::App& a) {
            components::announce::announce(text, components::announce::Politeness::Polite, a);
        })});
    app.set_global(LeaveConfirmHook{std::make_shared<const LeaveConfirmHook::Callback>(
        [](std::optional<std::string> description, ui::App& a) {
            return confirm_leave_page(std::move(description), a);
        })});
}

}  // namespace vemo_ui::init
