#include "src/main/installed_uninstaller.hpp"

#include <algorithm>

#include "kavrel-bundle/src/core/paths.hpp"
#include "kavrel-bundle/src/engine/uninstall.hpp"
#include "kavrel-bundle/src/fsops/fsops.hpp"
#include "src/main/headless.hpp"
#include "src/main/platform.hpp"
#include "src/main/self_removal.hpp"
#include "src/process/process.hpp"

namespace kavrel {

namespace {

using Arguments = std::span<const std::string>;

bool has_option(Arguments arguments, std::string_view option) {
    return std::find(arguments.begin(), arguments.end(), option) != arguments.end();
}

std::filesystem::path install_folder(const bundle::SystemInterface& system, const bundle::Bundle& bundle,
                                     Arguments arguments, const std::filesystem::path& own_program) {
    const auto from = std::find(arguments.begin(), arguments.end(), "--from");
    if (from != arguments.end() && from + 1 != arguments.end()) {
        return bundle::path_from_utf8(*(from + 1));
    }
    if (auto entry = system.read_uninstall_entry(bundle.manifest.id)) {
        return entry->install_location;
    }
    return own_program.parent_path();
}

}  // namespace

ProcessStart temporary_copy_start(const std::filesystem::path& copy, Arguments arguments,
                                  const std::filesystem::path& folder) {
    // In its own folder: a copy standing in the install folder (where Explorer starts the
    // uninstaller) would keep Windows from removing it.
    ProcessStart start{.program = copy,
                       .arguments = {arguments.begin(), arguments.end()},
                       .working_folder = copy.parent_path(),
                       .environment = std::nullopt};
    start.arguments.emplace_back("--from");
    start.arguments.push_back(bundle::path_to_utf8(folder));
    return start;
}

int relaunch_from_temp(const std::filesystem::path& copy, Arguments arguments,
                       const std::filesystem::path& folder) {
    if (start_detached(temporary_copy_start(copy, arguments, folder))) {
        return kExitSuccess;
    }
    // Nothing would ever remove a copy that never ran.
    (void)bundle::fsops::remove_file(copy);
    (void)bundle::fsops::remove_empty_directory(copy.parent_path());
    return kExitFailure;
}

UninstallerOutcome run_installed_uninstaller(const bundle::SystemInterface& system,
                                             const bundle::Bundle& bundle, Arguments arguments,
                                             const std::filesystem::path& own_program, const LineSink& out) {
    const std::filesystem::path folder = install_folder(system, bundle, arguments, own_program);

    const bool from = has_option(arguments, "--from");
    // An uninstall that needs an administrator, or runs as one already, stays in place: what runs
    // as administrator is then this program, in a folder only administrators can change, never a
    // copy in the user's temporary folder, whose folders the user may rename and replace. This file
    // and the folder are removed once the processes have ended (by the elevated child, or here).
    const bool elevates =
        bundle::installed_per_machine(system, bundle.manifest, folder) && !system.is_admin();
    if (!from && !elevates && !process_is_elevated()) {
        if (const auto copy = bundle::copy_uninstaller_to_temp(system, own_program, folder)) {
            return ExitWith{relaunch_from_temp(*copy, arguments, folder)};
        }
    }
    // Only the temporary copy deletes itself: "--from" given to the installed "Uninstall.exe", or to
    // any other file, must never schedule that file's deletion.
    if (const auto temp = system.temp_dir();
        from && temp && is_temporary_uninstaller_copy(own_program, *temp)) {
        remove_self_later(own_program);
    }
    if (has_option(arguments, "--quiet")) {
        return ExitWith{run_quiet_uninstall(system, bundle, folder, out, own_program)};
    }
    return folder;
}

}  // namespace kavrel
