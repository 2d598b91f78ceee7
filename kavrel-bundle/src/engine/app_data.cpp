/*
 * Decides whether an install folder's own data may go, and deletes the data folders best-effort:
 * removal results are ignored, so one failure doesn't stop the rest.
 */
#include "kavrel-bundle/src/engine/app_data.hpp"

#include "kavrel-bundle/src/engine/file_list.hpp"
#include "kavrel-bundle/src/engine/path_compare.hpp"
#include "kavrel-bundle/src/fsops/fsops.hpp"

namespace kavrel::bundle {

InstallFolderData install_folder_data(const std::filesystem::path& folder) {
    const auto list = fsops::metadata(file_list_path(folder));
    // A missing or unreadable entry, or one that isn't a regular file, means Keep.
    return list && list->kind == fsops::EntryKind::File ? InstallFolderData::Remove : InstallFolderData::Keep;
}

void remove_app_data(const SystemInterface& system, const Manifest& manifest,
                     const std::filesystem::path& folder, InstallFolderData folder_data) {
    for (const auto& entry : data_entries(manifest)) {
        const auto base = system.app_data_dir(entry.local ? AppDataFolder::Local : AppDataFolder::Roaming);
        // Skips this entry alone; later ones are still handled.
        if (!base || passes_through_link(*base, entry.path)) {
            continue;
        }
        (void)fsops::remove_tree(*base / entry.path);
    }
    // A relative folder would be resolved against the current directory and could hit an unrelated
    // "data".
    if (folder_data == InstallFolderData::Remove && folder.is_absolute()) {
        (void)fsops::remove_tree(folder / "data");
    }
}

}  // namespace kavrel::bundle
