/*
 * Carries out installs and uninstalls without a window and reports them as "progress", "done" and
 * "error" lines. The parent side decides whether this process may do the work itself; if not, it
 * packs the choices into an ElevatedRequest and waits for the child's report. The child side takes
 * such a request, checks it against its own bundle and the folder on disk, and writes its lines to
 * the report file. On both sides a failure travels as the text of a std::unexpected and becomes an
 * "error" line and an exit status only at the end.
 */
#include "src/main/headless.hpp"

#include <string>

#include "kavrel-bundle/src/core/paths.hpp"
#include "kavrel-bundle/src/engine/file_list.hpp"
#include "kavrel-bundle/src/engine/file_replacement.hpp"
#include "kavrel-bundle/src/engine/install.hpp"
#include "kavrel-bundle/src/engine/install_options.hpp"
#include "kavrel-bundle/src/engine/path_compare.hpp"
#include "kavrel-bundle/src/engine/uninstall.hpp"
#include "kavrel-bundle/src/fsops/fsops.hpp"
#include "src/elevate/everyones_entries.hpp"
#include "src/elevate/report_file.hpp"
#include "src/elevate/report_lines.hpp"
#include "src/elevate/run_elevated.hpp"
#include "src/main/self_removal.hpp"
#include "src/process/launch_app.hpp"

namespace kavrel {

namespace {

// Unicode white space that may end a "done" text.
bool ends_in_white_space(std::string_view text, std::size_t& length) {
    // Each mark is the whole UTF-8 sequence of one character, so a match can't cut another
    // character in half: testing for a lone A0 byte would damage "à" (C3 A0). No mark is the end
    // of another, so their order doesn't matter.
    constexpr std::string_view kMarks[] = {
        " ",
        "\t",
        "\n",
        "\v",
        "\f",
        "\r",
        "\xC2\x85",      // U+0085
        "\xC2\xA0",      // U+00A0
        "\xE1\x9A\x80",  // U+1680
        "\xE2\x80\x80",
        "\xE2\x80\x81",
        "\xE2\x80\x82",
        "\xE2\x80\x83",
        "\xE2\x80\x84",
        "\xE2\x80\x85",
        "\xE2\x80\x86",
        "\xE2\x80\x87",
        "\xE2\x80\x88",
        "\xE2\x80\x89",
        "\xE2\x80\x8A",  // U+2000 to U+200A
        "\xE2\x80\xA8",
        "\xE2\x80\xA9",  // U+2028, U+2029
        "\xE2\x80\xAF",  // U+202F
        "\xE2\x81\x9F",  // U+205F
        "\xE3\x80\x80",  // U+3000
    };
    for (const std::string_view mark : kMarks) {
        if (text.ends_with(mark)) {
            length = mark.size();
            return true;
        }
    }
    // `length` is left as it was here; it is meaningful only after true.
    return false;
}

// Takes off one character per round, so "a.exe \n" loses the line feed first and then the space.
// The loop ends because every mark has at least one byte and an empty text ends in none of them.
std::string without_trailing_white_space(std::string_view text) {
    std::size_t length = 0;
    while (ends_in_white_space(text, length)) {
        text.remove_suffix(length);
    }
    return std::string(text);
}

std::expected<std::string, std::string> child_install(const bundle::SystemInterface& system,
                                                      const bundle::Bundle& bundle, bundle::ByteView program,
                                                      const ElevatedRequest::Install& request,
                                                      ReportWriter& writer) {
    // Tested before bundle::install is called, so a refusal writes no progress line and touches no
    // file.
    if (bundle.files.empty()) {
        return std::unexpected(std::string(kNoAppToInstall));
    }
    // `per_machine` is fixed rather than read from the request, which has no such field:
    // run_headless_update sends a request only for an installation for everyone.
    const bundle::InstallOptions options{.folder = request.folder,
                                         .per_machine = true,
                                         .start_menu = request.start_menu,
                                         .desktop = request.desktop,
                                         .update = request.update};
    auto entry = bundle::install(system, bundle, program, options, [&](float fraction, bundle::Step step) {
        writer.write_line(progress_line(fraction, step));
    });
    if (!entry) {
        return std::unexpected(entry.error().message());
    }
    return bundle::path_to_utf8(entry->exe);
}

// An administrator's uninstall removes "Uninstall.exe" and whatever a list names from the folder it
// is given: only the app's own installation may be that folder, one with its installed-file list
// and, when the app is registered, the registered one.
std::optional<std::string> foreign_folder(const bundle::SystemInterface& system,
                                          const bundle::Manifest& manifest,
                                          const std::filesystem::path& folder) {
    // A missing list, one whose metadata can't be read and a folder bearing the list's name are
    // all refused alike.
    const auto list = bundle::fsops::metadata(bundle::file_list_path(folder));
    const auto entry = system.read_uninstall_entry(manifest.id);
    // Both paths go through full_path so that they are compared in the same form. With the app
    // registered in C:\Apps\One, a request for C:\Apps\Two is refused even if that folder has a
    // list; with no entry, the list alone decides.
    if (!list || list->kind != bundle::fsops::EntryKind::File ||
        (entry && !bundle::same_path(bundle::fsops::full_path(entry->install_location),
                                     bundle::fsops::full_path(folder)))) {
        return bundle::path_to_utf8(folder) + " holds no installation of " + manifest.name;
    }
    // No text means the folder is accepted; a returned text is the refusal's message.
    return std::nullopt;
}

// Relies on foreign_folder having accepted the folder, as it makes no check of its own. Success
// yields an empty text, there being no program left to name, which run_elevated_child reports as a
// bare "done".
std::expected<std::string, std::string> child_uninstall(const bundle::SystemInterface& system,
                                                        const bundle::Bundle& bundle,
                                                        const ElevatedRequest::Uninstall& request,
                                                        const std::filesystem::path& own_program,
                                                        const RemoveLater& remove_later,
                                                        ReportWriter& writer) {
    auto removed = bundle::uninstall(system, bundle.manifest, request.folder, /*remove_data=*/false,
                                     [&](float fraction) { writer.write_line(progress_line(fraction)); });
    // A failed uninstall leaves the app installed: its "Uninstall.exe" is the user's way to try again.
    if (!removed) {
        return std::unexpected(removed.error().message());
    }
    // Started as the installed "Uninstall.exe" (an uninstall for everyone runs in place), this
    // program's file and the folder can go only once it and its parent have ended.
    remove_installed_uninstaller_later(own_program, request.folder, remove_later);
    return std::string();
}

}  // namespace

int run_elevated_child(const bundle::SystemInterface& user_system, const bundle::Bundle& bundle,
                       bundle::ByteView program, const ElevatedRequest& request,
                       const std::filesystem::path& report, const std::filesystem::path& own_program,
                       const RemoveLater& remove_later) {
    // Everything below must use `system`, not `user_system`, or the child would also see the
    // uninstall entries of the user.
    const EveryonesEntriesOnly system(user_system);
    // Opened before any work, so status 2 also tells that nothing was installed or removed.
    auto writer = ReportWriter::open(report);
    if (!writer) {
        return kExitNoReportFile;
    }
    std::expected<std::string, std::string> result;
    if (const auto* install = std::get_if<ElevatedRequest::Install>(&request.value())) {
        result = child_install(system, bundle, program, *install, *writer);
    } else {
        const auto& uninstall = std::get<ElevatedRequest::Uninstall>(request.value());
        if (auto refused = foreign_folder(system, bundle.manifest, uninstall.folder)) {
            result = std::unexpected(std::move(*refused));
        } else {
            result = child_uninstall(system, bundle, uninstall, own_program, remove_later, *writer);
        }
    }
    if (!result) {
        writer->write_line("error " + result.error());
        return kExitFailure;
    }
    // An empty or all-blank text gives "done" without a space behind it; a program path gives
    // "done C:\Apps\One\one.exe".
    const std::string text = without_trailing_white_space(*result);
    writer->write_line(text.empty() ? std::string("done") : "done " + text);
    return kExitSuccess;
}

int refuse_elevated_child(const std::filesystem::path& report, std::string_view message, int status) {
    auto writer = ReportWriter::open(report);
    if (!writer) {
        return kExitNoReportFile;
    }
    // The same form as a failed run_elevated_child, so the parent reads a refusal like any other
    // error.
    writer->write_line("error " + std::string(message));
    return status;
}

// `out` is called without a test, so it must hold a function; run_quiet_uninstall accepts an empty
// one.
int run_headless_update(const bundle::SystemInterface& system, const bundle::Bundle& bundle,
                        bundle::ByteView program, bool launch, const LineSink& out) {
    auto options = bundle::initial_install_options(system, bundle.manifest);
    if (!options) {
        out("error there is no folder to install to");
        return kExitFailure;
    }
    options->update = true;

    std::expected<std::string, std::string> result;
    // With `per_machine` set and no administrator, both halves are false and the elevated child
    // does the work; an installation for one user stays here whatever the rights.
    if (!options->per_machine || system.is_admin()) {
        auto entry =
            bundle::install(system, bundle, program, *options,
                            [&](float fraction, bundle::Step step) { out(progress_line(fraction, step)); });
        if (entry) {
            result = bundle::path_to_utf8(entry->exe);
        } else {
            result = std::unexpected(entry.error().message());
        }
    } else {
        const ElevatedRequest request = ElevatedRequest::Install{.folder = options->folder,
                                                                 .start_menu = options->start_menu,
                                                                 .desktop = options->desktop,
                                                                 .update = true};
        // The child's final line is held back because this function writes its own "done" or
        // "error" below; passing it on could give the reader two endings.
        result = run_elevated_with_report(system, request, [&](std::string_view line) {
            if (line.starts_with("progress ")) {
                out(line);
            }
        });
    }

    if (!result) {
        out("error " + one_line(result.error()));
        return kExitFailure;
    }
    out("done " + one_line(*result));
    // Starts the app after "done" is out, and from the unchanged result rather than its one_line
    // form. The status stays 0 whatever comes of the launch.
    if (launch) {
        launch_app(bundle::path_from_utf8(*result));
    }
    return kExitSuccess;
}

void remove_installed_uninstaller_later(const std::filesystem::path& own_program,
                                        const std::filesystem::path& folder,
                                        const RemoveLater& remove_later) {
    // The file's presence is tested last, after the uninstall, which may already have deleted it.
    // C:\Apps\One\Uninstall.exe matches the folder C:\Apps\One; a copy running from the temporary
    // folder doesn't, and is left to its own removal.
    if (!own_program.empty() &&
        bundle::same_path(own_program, folder / bundle::path_from_utf8(bundle::kUninstallerName)) &&
        bundle::fsops::metadata(own_program)) {
        remove_later(own_program);
    }
}

int run_quiet_uninstall(const bundle::SystemInterface& system, const bundle::Bundle& bundle,
                        const std::filesystem::path& folder, const LineSink& out,
                        const std::filesystem::path& own_program, const RemoveLater& remove_later) {
    // Settled once, before the uninstall changes what is installed, and used again after it to
    // decide who schedules the removal.
    const bool elevate = bundle::installed_per_machine(system, bundle.manifest, folder) && !system.is_admin();
    std::expected<void, std::string> result;
    if (elevate) {
        // No line sink: a quiet uninstall shows no progress, and the child's "done" has nothing to
        // add.
        const auto outcome = run_elevated_with_report(system, ElevatedRequest::Uninstall{folder}, nullptr);
        if (!outcome) {
            result = std::unexpected(outcome.error());
        }
    } else if (const auto removed =
                   bundle::uninstall(system, bundle.manifest, folder, /*remove_data=*/false, [](float) {});
               !removed) {
        result = std::unexpected(removed.error().message());
    }
    if (!result) {
        // Calling an empty std::function would throw, so a caller without a sink gets the status
        // alone.
        if (out) {
            out("error " + one_line(result.error()));
        }
        return kExitFailure;
    }
    // After an elevated uninstall the child has already dealt with its own program file in
    // child_uninstall.
    if (!elevate) {
        remove_installed_uninstaller_later(own_program, folder, remove_later);
    }
    return kExitSuccess;
}

}  // namespace kavrel
