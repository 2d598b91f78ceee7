#include "src/setup/jobs.hpp"

#include <utility>

#include "kavrel-bundle/src/core/paths.hpp"
#include "kavrel-bundle/src/engine/app_data.hpp"
#include "kavrel-bundle/src/fsops/fsops.hpp"
#include "src/elevate/elevated_request.hpp"
#include "src/elevate/report_lines.hpp"
#include "src/main/headless.hpp"
#include "src/setup/sentence_case.hpp"

namespace kavrel::setup {

namespace {

// An elevated uninstall's share of the bar; the rest waits for the outcome.
constexpr float kElevatedUninstallShare = 0.95f;

}  // namespace

bundle::InstallProgress send_progress(const ProgressSender& sender) {
    return [sender](float fraction, bundle::Step step) {
        sender.send(Progress{.fraction = fraction, .step = step_byte(step)});
    };
}

bundle::UninstallProgress send_uninstall_progress(const ProgressSender& sender) {
    return [sender](float fraction) { sender.send(Progress{.fraction = fraction, .step = kNoStep}); };
}

ReportLineHandler forward_report_line(const ProgressSender& sender) {
    return [sender](std::string_view line) {
        if (const auto record = parse_progress_line(line)) {
            sender.send(Progress{.fraction = record->fraction, .step = step_byte(record->step)});
        }
    };
}

ReportLineHandler forward_uninstall_report_line(const ProgressSender& sender) {
    return [sender](std::string_view line) {
        if (const auto record = parse_progress_line(line)) {
            sender.send(Progress{.fraction = record->fraction * kElevatedUninstallShare, .step = kNoStep});
        }
    };
}

InstallOutcome run_install_job(const InstallJob& job, const ProgressSender& sender) {
    if (job.elevate) {
        // The child always installs for everyone; the window never asks it to update.
        const ElevatedRequest request = ElevatedRequest::Install{.folder = job.options.folder,
                                                                 .start_menu = job.options.start_menu,
                                                                 .desktop = job.options.desktop,
                                                                 .update = false};
        auto outcome =
            run_elevated_with_report(*job.system, request, forward_report_line(sender), job.own_program);
        if (!outcome) {
            return std::unexpected(sentence_case(outcome.error()));
        }
        return bundle::path_from_utf8(*outcome);
    }
    auto entry = bundle::install(*job.system, *job.bundle, job.program, job.options, send_progress(sender));
    if (!entry) {
        return std::unexpected(sentence_case(entry.error().message()));
    }
    return std::move(entry->exe);
}

UninstallOutcome run_uninstall_job(const UninstallJob& job, const ProgressSender& sender) {
    const bundle::Manifest& manifest = job.bundle->manifest;
    if (job.elevate) {
        // Asked before the child starts: once it has run, the folder no longer holds the installed-file
        // list that shows it was an installation (whose own "data" may go).
        const bundle::InstallFolderData folder_data =
            job.remove_data ? bundle::install_folder_data(job.folder) : bundle::InstallFolderData::Keep;
        const auto outcome = run_elevated_with_report(*job.system, ElevatedRequest::Uninstall{job.folder},
                                                      forward_uninstall_report_line(sender), job.own_program);
        if (!outcome) {
            return std::unexpected(sentence_case(outcome.error()));
        }
        // The elevated child never removes data; how this goes doesn't change the outcome. The child
        // had to leave the install folder while its "data" was in it: it goes too once empty.
        if (job.remove_data) {
            bundle::remove_app_data(*job.system, manifest, job.folder, folder_data);
            (void)bundle::fsops::remove_empty_directory(job.folder);
        }
        return {};
    }
    auto removed = bundle::uninstall(*job.system, manifest, job.folder, job.remove_data,
                                     send_uninstall_progress(sender));
    if (!removed) {
        return std::unexpected(sentence_case(removed.error().message()));
    }
    // The installed "Uninstall.exe" run by an administrator works in place: its file goes once it ends.
    if (job.own_program) {
        if (const auto program = job.own_program()) {
            remove_installed_uninstaller_later(*program, job.folder, remove_self_later);
        }
    }
    return {};
}

namespace {

template <class Job, class Outcome, Outcome (*run)(const Job&, const ProgressSender&)>
ui::Task<Outcome> runner(Job job, ProgressSender sender, JobToken token) {
    Outcome outcome;
    {
        // Taken out of the frame, so that all of it goes when the work ends, not when the handle does.
        const Job taken = std::move(job);
        const ProgressSender channel = std::move(sender);
        const JobToken running = std::move(token);
        outcome = run(taken, channel);
    }
    co_return outcome;
}

}  // namespace

ui::Task<InstallOutcome> install_runner(InstallJob job, ProgressSender sender, JobToken token) {
    return runner<InstallJob, InstallOutcome, run_install_job>(std::move(job), std::move(sender),
                                                               std::move(token));
}

ui::Task<UninstallOutcome> uninstall_runner(UninstallJob job, ProgressSender sender, JobToken token) {
    return runner<UninstallJob, UninstallOutcome, run_uninstall_job>(std::move(job), std::move(sender),
                                                                     std::move(token));
}

}  // namespace kavrel::setup
