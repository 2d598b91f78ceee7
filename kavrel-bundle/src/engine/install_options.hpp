#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "kavrel-bundle/src/format/manifest.hpp"
#include "kavrel-bundle/src/system/system_interface.hpp"

namespace kavrel::bundle {

// What one install is to do.
struct InstallOptions {
    std::filesystem::path folder;  // the install folder; install accepts only a full path
    bool per_machine = false;      // for everyone on the PC: machine folders and registry root
    bool start_menu = true;        // create the Start-menu shortcut
    bool desktop = false;          // create the desktop shortcut
    bool update = false;           // no running-app test; files in use are moved aside

    bool operator==(const InstallOptions&) const = default;
};

// The starting choices: from the registered installation when there is one, else from the
// manifest. Nothing when no install folder can be found.
std::optional<InstallOptions> initial_install_options(const SystemInterface& system,
                                                      const Manifest& manifest);

// The programs folder of the scope joined with the app's name; nothing without a programs folder.
std::optional<std::filesystem::path> default_install_folder(const SystemInterface& system,
                                                            std::string_view app_name, Scope scope);

// Whether "<app name>.lnk" exists in the folder.
bool shortcut_exists(std::string_view app_name, const std::filesystem::path& folder);

// The shortcut file of the app in a folder: the app's name followed by ".lnk".
std::filesystem::path shortcut_path(const std::filesystem::path& folder, std::string_view app_name);

// Whether the file at `shortcut` may be one the install made, before its bytes are read: a file of
// a shortcut's size and, in everyone's folders, reached through no link or junction (it is deleted
// with an administrator's rights). The caller then checks that it is a shell link.
bool may_be_our_shortcut(const std::filesystem::path& shortcut, Scope scope);

}  // namespace kavrel::bundle
