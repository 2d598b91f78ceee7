#pragma once

#include <filesystem>

#include "kavrel-bundle/src/system/system_interface.hpp"

namespace kavrel::bundle {

// The host build's system: not a Linux installer, but a Windows-shaped world under one root folder,
// so the engine and the program behave on Linux as they do on Windows.
//
//   root            "KAVREL_HOST_ROOT", else $XDG_DATA_HOME/kavrel-host, else ~/.local/share/kavrel-host
//   folders         programs/{user,machine}, start-menu/{user,machine}, desktop/{user,public},
//                   appdata/{roaming,local}; the temporary folder is the system's
//   registry        registry/{user,machine}/<id>.json, named typed values, written atomically
//   shortcuts       real shell links, the target named through Wine's "Z:" drive (host_shortcut.hpp)
//   administrator   the effective user is root, or "KAVREL_HOST_ADMIN" is "1"
//   elevation       runs the program again (argument vector, no shell) with "KAVREL_HOST_ADMIN=1" and
//                   waits; "KAVREL_HOST_ELEVATION=decline" refuses like a declined consent prompt
//   in use          another open file description holds a flock on the file
//
// The environment is read on every call, so the object holds no state.
class HostSystem final : public SystemInterface {
  public:
    HostSystem() = default;

    // The root folder of the world, as the environment names it now.
    static std::filesystem::path root();
    // The key file of an app's registry entry in a scope.
    static std::filesystem::path registry_file(std::string_view id, Scope scope);

    std::optional<std::filesystem::path> programs_dir(Scope scope) const override;
    std::optional<std::filesystem::path> start_menu_dir(Scope scope) const override;
    std::optional<std::filesystem::path> desktop_dir(Scope scope) const override;
    std::optional<std::filesystem::path> app_data_dir(AppDataFolder folder) const override;
    std::expected<std::filesystem::path, SystemError> temp_dir() const override;

    std::expected<void, SystemError> create_shortcut(const std::filesystem::path& shortcut,
                                                     const std::filesystem::path& target,
                                                     std::string_view description) const override;
    std::expected<void, SystemError> write_uninstall_entry(const UninstallEntry& entry) const override;
    std::expected<void, SystemError> delete_uninstall_entry(std::string_view id, Scope scope) const override;
    std::optional<UninstallEntry> read_uninstall_entry_in(std::string_view id, Scope scope) const override;

    bool is_file_in_use(const std::filesystem::path& path) const override;
    bool is_admin() const override;
    std::expected<std::uint32_t, SystemError> run_elevated(
        const std::filesystem::path& program, const std::vector<std::string>& arguments) const override;
};

}  // namespace kavrel::bundle
