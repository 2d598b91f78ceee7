#include "kavrel-bundle/src/engine/uninstall.hpp"

#include <optional>
#include <string>
#include <vector>

#include "kavrel-bundle/src/core/paths.hpp"
#include "kavrel-bundle/src/engine/file_list.hpp"
#include "kavrel-bundle/src/engine/file_replacement.hpp"
#include "kavrel-bundle/src/engine/install_options.hpp"
#include "kavrel-bundle/src/engine/path_compare.hpp"
#include "kavrel-bundle/src/fsops/fsops.hpp"
#include "kavrel-bundle/src/system/folder_security.hpp"
#include "kavrel-bundle/src/system/shell_link.hpp"

namespace kavrel::bundle {

namespace {

void report(const UninstallProgress& progress, float fraction) {
    if (progress) {
        progress(fraction);
    }
}

// Only a shell link's file at the shortcut's name is the app's. An uninstall for everyone deletes
// with an administrator's rights: there the file must also be reached through no link or junction.
void remove_shortcut(const std::optional<std::filesystem::path>& folder, const Manifest& manifest,
                     Scope scope) {
    if (!folder) {
        return;
    }
    const auto shortcut = shortcut_path(*folder, manifest.name);
    if (!may_be_our_shortcut(shortcut, scope)) {
        return;
    }
    const auto bytes = fsops::read_file(shortcut);
    if (bytes && has_shell_link_header(bytes->view())) {
        (void)fsops::remove_file(shortcut);
    }
}

// Removes the file's emptied folders bottom-up, staying inside the install folder and never removing
// the install folder itself here.
void remove_emptied_folders(const std::filesystem::path& file, const std::filesystem::path& folder) {
    for (auto current = file.parent_path(); is_within(current, folder) && !same_path(current, folder);
         current = current.parent_path()) {
        if (!fsops::remove_empty_directory(current)) {
            return;
        }
    }
}

// Deleted, or not there to delete.
bool is_gone(const fsops::Result& removed) {
    return removed || removed.error().kind() == SystemError::Kind::NotFound;
}

// Deletes one listed file and its "kavrel-old" sibling, unless a folder on the way is a link. What
// of the two couldn't be deleted, with why; nothing once both are gone.
std::optional<InstallError> remove_listed_file(const std::filesystem::path& folder, std::string_view line) {
    const auto relative = safe_relative_path(line);
    if (!relative || passes_through_link(folder, *relative)) {
        return std::nullopt;
    }
    const auto file = folder / *relative;
    const auto old = sibling_with_suffix(file, kOldSuffix);
    const auto file_removed = fsops::remove_file(file);
    const auto old_removed = fsops::remove_file(old);
    remove_emptied_folders(file, folder);
    if (!is_gone(file_removed)) {
        return InstallError::remove(file, file_removed.error());
    }
    if (!is_gone(old_removed)) {
        return InstallError::remove(old, old_removed.error());
    }
    return std::nullopt;
}

}  // namespace

std::expected<void, InstallError> uninstall(const SystemInterface& system, const Manifest& manifest,
                                            const std::filesystem::path& given_folder, bool remove_data,
                                            const UninstallProgress& progress) {
    if (!given_folder.is_absolute()) {
        return std::unexpected(InstallError::Folder{"the folder must be a full path"});
    }
    // The form install registered, whatever form the caller was given.
    const std::filesystem::path folder = fsops::full_path(given_folder);
    if (const auto program = safe_relative_path(manifest.exe);
        program && system.is_file_in_use(folder / *program)) {
        return std::unexpected(InstallError::Open{manifest.name});
    }
    // Decided before anything is deleted: the list is gone by the time the data is removed.
    const InstallFolderData folder_data = install_folder_data(folder);
    report(progress, 0.0f);

    const Scope scope = scope_of(installed_per_machine(system, manifest, folder));
    remove_shortcut(system.start_menu_dir(scope), manifest, scope);
    remove_shortcut(system.desktop_dir(scope), manifest, scope);
    if (auto deleted = system.delete_uninstall_entry(manifest.id, scope); !deleted) {
        return std::unexpected(InstallError::registry(deleted.error()));
    }
    report(progress, 0.2f);

    const auto listed = read_file_list(folder);
    const float count = listed.empty() ? 1.0f : static_cast<float>(listed.size());
    // What couldn't be deleted stays listed, with the uninstaller and the folder, so a later
    // uninstall can still remove it; the first of it is the error.
    std::vector<std::string_view> stayed;
    std::optional<InstallError> first_stayed;
    for (std::size_t k = 1; k <= listed.size(); ++k) {
        if (auto left = remove_listed_file(folder, listed[k - 1])) {
            stayed.push_back(listed[k - 1]);
            if (!first_stayed) {
                first_stayed = std::move(*left);
            }
        }
        report(progress, 0.2f + 0.6f * static_cast<float>(k) / count);
    }
    if (first_stayed) {
        if (auto written = write_file_list(folder, stayed); !written) {
            return std::unexpected(std::move(written.error()));
        }
        return std::unexpected(std::move(*first_stayed));
    }

    const auto list_folder = file_list_folder(folder);
    const auto list_folder_found = fsops::metadata(list_folder);
    if (list_folder_found && list_folder_found->kind == fsops::EntryKind::Directory) {
        const auto list = file_list_path(folder);
        // A list that stays would make the next uninstall believe the files are still there; a
        // failure here must not be reported as success.
        if (auto deleted = fsops::remove_file(list);
            !deleted && deleted.error().kind() == SystemError::Kind::PermissionDenied) {
            return std::unexpected(InstallError::write(list, deleted.error()));
        }
        (void)fsops::remove_empty_directory(list_folder);
    }
    const auto uninstaller = folder / path_from_utf8(kUninstallerName);
    (void)fsops::remove_file(uninstaller);
    (void)fsops::remove_file(sibling_with_suffix(uninstaller, kOldSuffix));

    if (remove_data) {
        remove_app_data(system, manifest, folder, folder_data);
    }
    (void)fsops::remove_empty_directory(folder);
    report(progress, 1.0f);
    return {};
}

bool installed_per_machine(const SystemInterface& system, const Manifest& manifest,
                           const std::filesystem::path& folder) {
    const auto entry = system.read_uninstall_entry(manifest.id);
    return entry && same_path(fsops::full_path(entry->install_location), fsops::full_path(folder)) &&
           entry->per_machine;
}

std::optional<std::filesystem::path> copy_uninstaller_to_temp(const SystemInterface& system,
                                                              const std::filesystem::path& running_program,
                                                              const std::filesystem::path& folder) {
    if (!is_within(running_program, folder) || same_path(running_program, folder)) {
        return std::nullopt;
    }
    // For an installation for everyone this copy may be what runs as administrator, and anyone may
    // write to the temporary folder: the copy goes into a folder nobody could have prepared, that
    // only this user (and SYSTEM and Administrators) can change, as a file made there from nothing.
    const auto found_temp = system.temp_dir();
    if (!found_temp) {
        return std::nullopt;
    }
    const std::filesystem::path& temp = *found_temp;
    (void)fsops::create_directories(temp);
    const auto random = random_hex_128();
    if (!random) {
        return std::nullopt;
    }
    const auto copy_folder = temp / path_from_utf8(std::string(kUninstallerCopyPrefix) + *random);
    if (!create_private_directory(copy_folder)) {
        return std::nullopt;
    }
    const auto copy = copy_folder / path_from_utf8(std::string(kUninstallerCopyPrefix) +
                                                   std::to_string(fsops::current_process_id()) + ".exe");
    const auto bytes = fsops::read_file(running_program);
    if (!bytes || !write_new_file(copy, *bytes, fsops::FileMode::Executable)) {
        (void)fsops::remove_file(copy);
        (void)fsops::remove_empty_directory(copy_folder);
        return std::nullopt;
    }
    return copy;
}

}  // namespace kavrel::bundle
