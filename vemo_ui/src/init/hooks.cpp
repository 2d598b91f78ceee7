/*
 * Publishes two application-wide globals whose callbacks forward to components: one announces a
 * text politely, the other opens the leave-page question and returns its task, so that the caller
 * can await the answer.
 */
#include "vemo_ui/src/init/hooks.hpp"

#include <utility>

#include "vemo_ui/src/components/announce/announce.hpp"
#include "vemo_ui/src/components/providers/confirm_dialog.hpp"

namespace vemo_ui::init {

void install_hooks(ui::App& app) {
    app.set_global(
        AnnounceHook{std::make_shared<const AnnounceHook::Callback>([](std::string_view text, ui::App& a) {
            components::announce::announce(text, components::announce::Politeness::Polite, a);
        })});
    app.set_global(LeaveConfirmHook{std::make_shared<const LeaveConfirmHook::Callback>(
        [](std::optional<std::string> description, ui::App& a) {
            return components::providers::confirm_leave_page(std::move(description), a);
        })});
}

}  // namespace vemo_ui::init
