#pragma once

// The two jobs the setup window starts, as they run away from the UI thread: what each takes along
// when it starts, the runner that does the work on a background thread, the four sources of
// `Progress` messages and the outcome handed back.
//
// A job never reads the `Setup`: it works on what it took along, so later changes of the window's
// state never reach it. Its only link back is the progress channel, whose one sending end the runner
// owns and drops once the work has ended, before it hands back the outcome.

#include <expected>
#include <filesystem>
#include <memory>
#include <string>

#include "kavrel-bundle/src/engine/install.hpp"
#include "kavrel-bundle/src/engine/install_options.hpp"
#include "kavrel-bundle/src/engine/uninstall.hpp"
#include "kavrel-bundle/src/format/archive.hpp"
#include "kavrel-bundle/src/system/system_interface.hpp"
#include "src/elevate/report_reader.hpp"
#include "src/elevate/run_elevated.hpp"
#include "src/setup/progress.hpp"
#include "src/setup/running_jobs.hpp"
#include "ui/tasks/channel.hpp"
#include "ui/tasks/task.hpp"

namespace kavrel::setup {

using ProgressSender = ui::Sender<Progress>;

// An install: success with the full path of the installed app's program, or failure with the
// sentence the Failed screen shows.
using InstallOutcome = std::expected<std::filesystem::path, std::string>;
// An uninstall: success, or failure with the sentence.
using UninstallOutcome = std::expected<void, std::string>;

// What an install takes along when it starts.
struct InstallJob {
    bundle::InstallOptions options;
    std::shared_ptr<const bundle::Bundle> bundle;
    bundle::SharedBytes program;  // the program bytes, written as "Uninstall.exe"
    std::shared_ptr<const bundle::SystemInterface> system;
    bool elevate = false;       // through the elevated child: for everyone, and no administrator
    ProgramLookup own_program;  // the program the elevated child runs
};

// What an uninstall takes along when it starts.
struct UninstallJob {
    std::filesystem::path folder;
    std::shared_ptr<const bundle::Bundle> bundle;
    std::shared_ptr<const bundle::SystemInterface> system;
    bool elevate = false;
    bool remove_data = false;  // as `Setup::remove_data` was at the start
    ProgramLookup own_program;
};

// --- Progress sources (the runner's thread) --------------------------------------------------------
// Each holds a copy of the sending end; a message sent after the window has gone is dropped.

// `install`'s callback: the fraction and step as reported.
bundle::InstallProgress send_progress(const ProgressSender& sender);
// `uninstall`'s callback: the fraction as reported, no step.
bundle::UninstallProgress send_uninstall_progress(const ProgressSender& sender);
// The elevated install's line handler: a progress line's fraction and step (none when the line names
// none); any other line sends nothing.
ReportLineHandler forward_report_line(const ProgressSender& sender);
// The elevated uninstall's line handler: a progress line's fraction times 0.95, no step, so the bar
// stays at or below 0.95 until the outcome (the data removal may follow the child).
ReportLineHandler forward_uninstall_report_line(const ProgressSender& sender);

// --- Runners -------------------------------------------------------------------------------------

// The work of each job, on the calling thread, with its messages sent through `sender`.
InstallOutcome run_install_job(const InstallJob& job, const ProgressSender& sender);
UninstallOutcome run_uninstall_job(const UninstallJob& job, const ProgressSender& sender);

// The runners as tasks for the background executor: the work, then the sending end and what the job
// took along are dropped (the channel ends, `token` stops counting the job), then the outcome.
ui::Task<InstallOutcome> install_runner(InstallJob job, ProgressSender sender, JobToken token);
ui::Task<UninstallOutcome> uninstall_runner(UninstallJob job, ProgressSender sender, JobToken token);

}  // namespace kavrel::setup
