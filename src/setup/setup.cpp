/*
 * Builds the window's state for the launch mode and applies what a job sends back. Progress
 * messages overwrite the fraction and the step, then the outcome picks the Done or Failed screen.
 * Each of these handlers ends with a notify, after its fields are set.
 */
#include "src/setup/setup.hpp"

#include <utility>

#include "kavrel-bundle/src/core/paths.hpp"

namespace kavrel::setup {

namespace {

// Without any programs folder the window still offers an install: the app's name as a relative
// folder, which the engine refuses unless the user picks a folder first.
bundle::InstallOptions fallback_options(const bundle::Manifest& manifest) {
    return bundle::InstallOptions{.folder = bundle::path_from_utf8(manifest.name),
                                  .per_machine = false,
                                  .start_menu = true,
                                  .desktop = false,
                                  .update = false};
}

}  // namespace

Setup::Setup(LaunchMode launch_mode, std::shared_ptr<const bundle::SystemInterface> system_interface)
    : mode(std::move(launch_mode)), system(std::move(system_interface)) {
    // The Install branch below dereferences the pointer, so the check comes first.
    ui::expect(system != nullptr, "a Setup needs the system interface");
    if (const auto* install = mode.get<LaunchMode::Install>()) {
        const bundle::Manifest& manifest = install->bundle->manifest;
        options = bundle::initial_install_options(*system, manifest).value_or(fallback_options(manifest));
        installed = system->read_uninstall_entry(manifest.id);
    }
}

std::string_view Setup::app_name() const {
    // The returned view points into the manifest held through mode, so code that may outlive the
    // Setup needs its own copy, as choose_folder makes.
    if (const auto* install = mode.get<LaunchMode::Install>()) {
        return install->bundle->manifest.name;
    }
    if (const auto* uninstall = mode.get<LaunchMode::Uninstall>()) {
        return uninstall->bundle->manifest.name;
    }
    return kProductName;
}

void Setup::on_progress(Progress message, ui::Context<Setup>& cx) {
    progress = message.fraction;
    step = message.step;
    cx.notify();
}

void Setup::on_install_finished(InstallOutcome outcome, ui::Context<Setup>& cx) {
    if (outcome) {
        progress = 1.0f;
        installed_exe = std::move(*outcome);
        screen = Screen::Done;
    } else {
        // progress and step keep their last values on a failure: a job that fails at 0.42 leaves
        // 0.42 here until begin_working resets it.
        error = std::move(outcome.error());
        screen = Screen::Failed;
    }
    cx.notify();
}

void Setup::on_uninstall_finished(UninstallOutcome outcome, ui::Context<Setup>& cx) {
    if (outcome) {
        progress = 1.0f;
        screen = Screen::Done;
    } else {
        error = std::move(outcome.error());
        screen = Screen::Failed;
    }
    cx.notify();
}

}  // namespace kavrel::setup
