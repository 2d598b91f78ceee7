#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

#include "kavrel-bundle/src/core/install_error.hpp"
#include "kavrel-bundle/src/engine/app_data.hpp"
#include "kavrel-bundle/src/format/manifest.hpp"
#include "kavrel-bundle/src/system/system_interface.hpp"

namespace kavrel::bundle {

// Called on the uninstalling thread with a fraction from 0 to 1.
using UninstallProgress = std::function<void(float fraction)>;

// Removes the installation in `folder`: shortcuts, the registry entry, the listed files and the
// folders they leave empty, the list, "Uninstall.exe", on request the app's data, and the folder when
// nothing is left. Files the list doesn't name stay. A listed file (or its "kavrel-old" sibling) that
// can't be deleted stays listed, with "Uninstall.exe" and the folder, and the first of them is the
// error (in use, or couldn't be removed); the data then stays too.
[[nodiscard]] std::expected<void, InstallError> uninstall(const SystemInterface& system,
                                                          const Manifest& manifest,
                                                          const std::filesystem::path& folder,
                                                          bool remove_data,
                                                          const UninstallProgress& progress);

// Whether the registered installation of the app is in this folder and was made for everyone.
bool installed_per_machine(const SystemInterface& system, const Manifest& manifest,
                           const std::filesystem::path& folder);

// How the uninstaller's temporary copy and the folder that holds it are named.
inline constexpr std::string_view kUninstallerCopyPrefix = "kavrel-uninstall-";

// When the running program lies inside the install folder: a fresh copy of it, named
// "kavrel-uninstall-<process id>.exe", in a new folder "kavrel-uninstall-<128 random bits in hex>"
// under the temporary folder that only this user, SYSTEM and Administrators can change; nothing
// otherwise or when the copy fails (the new folder is then removed again).
std::optional<std::filesystem::path> copy_uninstaller_to_temp(const SystemInterface& system,
                                                              const std::filesystem::path& running_program,
                                                              const std::filesystem::path& folder);

}  // namespace kavrel::bundle
