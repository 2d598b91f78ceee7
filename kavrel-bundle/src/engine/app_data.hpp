#pragma once

#include <cstdint>
#include <filesystem>

#include "kavrel-bundle/src/format/manifest.hpp"
#include "kavrel-bundle/src/system/system_interface.hpp"

// Removing the app's data: the manifest's folders below the application-data folders, and the
// install folder's own "data".
namespace kavrel::bundle {

// Whether the data folders should include the install folder's own "data": only when the folder is
// an installation (it held the installed-file list when the uninstall began), so a "data" folder of
// something else in a shared folder is never lost.
enum class InstallFolderData : std::uint8_t { Keep, Remove };

// Deletes the manifest's data folders below the application-data folders and, with
// InstallFolderData::Remove and a full path, the install folder's "data"; never follows a link and
// never fails.
void remove_app_data(const SystemInterface& system, const Manifest& manifest,
                     const std::filesystem::path& folder, InstallFolderData folder_data);

// InstallFolderData::Remove when the folder holds the installed-file list now. Callers ask before
// anything is deleted.
InstallFolderData install_folder_data(const std::filesystem::path& folder);

}  // namespace kavrel::bundle
