// Starting a job and following it: the runner on the background executor, the pump on the UI thread.

#include <utility>

#include "src/setup/setup.hpp"

namespace kavrel::setup {

namespace {

// The pump's hold on its runner. A pump that ends early (the window closed, or its handle was
// dropped) lets the runner go on to its end instead of cancelling it: the engine can't be stopped
// in the middle of a file, and a runner that had not started yet must not leave the job undone
// while the process goes on. Only the results go nowhere.
template <class Outcome>
class RunnerHandle {
  public:
    explicit RunnerHandle(ui::Task<Outcome> task) : task_(std::move(task)) {}
    RunnerHandle(RunnerHandle&&) noexcept = default;
    RunnerHandle& operator=(RunnerHandle&&) = delete;
    RunnerHandle(const RunnerHandle&) = delete;
    RunnerHandle& operator=(const RunnerHandle&) = delete;
    ~RunnerHandle() {
        if (task_.is_spawned()) {
            std::move(task_).detach();
        }
    }

    ui::Task<Outcome>& task() { return task_; }

  private:
    ui::Task<Outcome> task_;
};

// Applies every message in the order sent, then the outcome. Once the Setup is gone nothing more is
// applied and the pump ends.
template <class Outcome, class Finish>
ui::Task<void> pump_progress(ui::WeakEntity<Setup> setup, ui::App& app, ui::Receiver<Progress> messages,
                             RunnerHandle<Outcome> runner, Finish finish) {
    for (;;) {
        std::optional<Progress> message = co_await messages.recv();
        if (!message) {
            break;  // the runner dropped its sending end: the work has ended
        }
        const auto applied =
            setup.update(app, [&](Setup& state, ui::Context<Setup>& cx) { state.on_progress(*message, cx); });
        if (!applied) {
            co_return;
        }
    }
    Outcome outcome = co_await runner.task();
    (void)setup.update(
        app, [&](Setup& state, ui::Context<Setup>& cx) { (state.*finish)(std::move(outcome), cx); });
}

ui::Task<void> pump_install_progress(ui::WeakEntity<Setup> setup, ui::App& app,
                                     ui::Receiver<Progress> messages, RunnerHandle<InstallOutcome> runner) {
    return pump_progress(std::move(setup), app, std::move(messages), std::move(runner),
                         &Setup::on_install_finished);
}

ui::Task<void> pump_uninstall_progress(ui::WeakEntity<Setup> setup, ui::App& app,
                                       ui::Receiver<Progress> messages,
                                       RunnerHandle<UninstallOutcome> runner) {
    return pump_progress(std::move(setup), app, std::move(messages), std::move(runner),
                         &Setup::on_uninstall_finished);
}

void begin_working(Setup& setup) {
    setup.screen = Screen::Working;
    setup.step = step_byte(bundle::Step::GettingReady);
    setup.progress = 0.0f;
    // The error of an earlier failure stays until the next outcome replaces it.
}

}  // namespace

void Setup::start_install(ui::Context<Setup>& cx) {
    const auto* install = mode.get<LaunchMode::Install>();
    if (install == nullptr || !options || screen == Screen::Working) {
        return;
    }
    InstallJob job{.options = *options,
                   .bundle = install->bundle,
                   .program = install->program,
                   .system = system,
                   .elevate = false,
                   .own_program = own_program};
    // The administrator test is asked only for an installation for everyone.
    job.elevate = job.options.per_machine && !system->is_admin();
    begin_working(*this);

    auto [sender, receiver] = ui::channel<Progress>();
    ui::App& app = cx.app();
    auto runner =
        app.background_executor().spawn(install_runner(std::move(job), std::move(sender), JobToken::begin()));
    // Replacing the handle drops the pump of the job before, which has ended by now.
    task = app.spawn(pump_install_progress(cx.weak_entity(), app, std::move(receiver),
                                           RunnerHandle<InstallOutcome>(std::move(runner))));
    cx.notify();
}

void Setup::start_uninstall(ui::Context<Setup>& cx) {
    const auto* uninstall = mode.get<LaunchMode::Uninstall>();
    if (uninstall == nullptr || screen == Screen::Working) {
        return;
    }
    UninstallJob job{.folder = uninstall->folder,
                     .bundle = uninstall->bundle,
                     .system = system,
                     .elevate = false,
                     .remove_data = remove_data,
                     .own_program = own_program};
    // Reads the registry on the UI thread; the administrator test only for an installation for everyone.
    job.elevate =
        bundle::installed_per_machine(*system, job.bundle->manifest, job.folder) && !system->is_admin();
    begin_working(*this);

    auto [sender, receiver] = ui::channel<Progress>();
    ui::App& app = cx.app();
    auto runner = app.background_executor().spawn(
        uninstall_runner(std::move(job), std::move(sender), JobToken::begin()));
    task = app.spawn(pump_uninstall_progress(cx.weak_entity(), app, std::move(receiver),
                                             RunnerHandle<UninstallOutcome>(std::move(runner))));
    cx.notify();
}

}  // namespace kavrel::setup
