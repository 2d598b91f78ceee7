/*
 * Works out where an app's shortcut files lie and which choices an install starts from. A
 * registered installation comes first and settles both the folder and the scope; the manifest and
 * the system's programs folder count only when none is registered. The shortcut lookup builds its
 * path through the same function that callers use, so both mean the same file name.
 */
#include "kavrel-bundle/src/engine/install_options.hpp"

#include <string>

#include "kavrel-bundle/src/core/paths.hpp"
#include "kavrel-bundle/src/engine/path_compare.hpp"
#include "kavrel-bundle/src/fsops/fsops.hpp"

namespace kavrel::bundle {

namespace {

// A choice of "ask" keeps the shortcut that is there now.
bool shortcut_choice(Choice choice, std::string_view app_name,
                     const std::optional<std::filesystem::path>& folder) {
    switch (choice) {
        case Choice::Yes:
            return true;
        case Choice::No:
            return false;
        case Choice::Ask:
            break;
    }
    // Without a folder the answer is no, so "ask" never turns on a shortcut that has no place to
    // go.
    return folder && shortcut_exists(app_name, *folder);
}

}  // namespace

std::filesystem::path shortcut_path(const std::filesystem::path& folder, std::string_view app_name) {
    std::string name(app_name);
    // Appended as text because replacing the extension would cut a dotted name: "App 2.1" has to
    // give "App 2.1.lnk", not "App 2.lnk".
    name += ".lnk";
    return folder / path_from_utf8(name);
}

bool may_be_our_shortcut(const std::filesystem::path& shortcut, Scope scope) {
    constexpr std::uint64_t kLargestShortcut = 1 << 20;
    const auto found = fsops::metadata(shortcut);
    // A link at the shortcut's own name already fails the File test in either scope. The walk over
    // its parent folders is made for a machine-wide install alone.
    return found && found->kind == fsops::EntryKind::File && found->size <= kLargestShortcut &&
           !(is_per_machine(scope) && path_has_link(shortcut));
}

bool shortcut_exists(std::string_view app_name, const std::filesystem::path& folder) {
    // Looser than may_be_our_shortcut: an entry of whatever kind or size counts, and a failed
    // lookup counts as absent.
    return fsops::metadata(shortcut_path(folder, app_name)).has_value();
}

std::optional<std::filesystem::path> default_install_folder(const SystemInterface& system,
                                                            std::string_view app_name, Scope scope) {
    const auto programs = system.programs_dir(scope);
    if (!programs) {
        return std::nullopt;
    }
    return *programs / path_from_utf8(app_name);
}

std::optional<InstallOptions> initial_install_options(const SystemInterface& system,
                                                      const Manifest& manifest) {
    if (const auto entry = system.read_uninstall_entry(manifest.id)) {
        // The scope comes from the registered entry, not from the manifest's all_users, so the
        // shortcut folders searched below belong to the installation being updated.
        const Scope scope = scope_of(entry->per_machine);
        InstallOptions options;
        options.folder = entry->install_location;
        options.per_machine = entry->per_machine;
        options.start_menu =
            shortcut_choice(manifest.shortcuts.start_menu, manifest.name, system.start_menu_dir(scope));
        options.desktop =
            shortcut_choice(manifest.shortcuts.desktop, manifest.name, system.desktop_dir(scope));
        return options;
    }
    InstallOptions options;
    options.per_machine = manifest.all_users == Choice::Yes;
    const auto folder = default_install_folder(system, manifest.name, scope_of(options.per_machine));
    if (!folder) {
        return std::nullopt;
    }
    options.folder = *folder;
    // With no installation to consult, "ask" needs a fixed start: on for the Start menu, off for
    // the desktop, and per user for the scope above.
    options.start_menu = manifest.shortcuts.start_menu != Choice::No;
    options.desktop = manifest.shortcuts.desktop == Choice::Yes;
    return options;
}

}  // namespace kavrel::bundle
