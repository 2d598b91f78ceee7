#pragma once

// Windows only: the system interface as Windows answers it. Every call goes straight to Windows and
// keeps nothing, so one object serves every thread.
//
//   folders         the known folders alone, the user's and everyone's (windows_folders.hpp)
//   temporary       GetTempPath2W where the system has it, else GetTempPathW
//   shortcuts       shell links from our own encoder (shell_link.hpp)
//   registry        "Software\Microsoft\Windows\CurrentVersion\Uninstall\<id>" under
//                   HKEY_CURRENT_USER, or HKEY_LOCAL_MACHINE in its 64-bit view for everyone
//   in use          exclusive access refused with a sharing violation
//   administrator   IsUserAnAdmin
//   elevation       ShellExecuteExW with "runas", hidden; waits for the exit code

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kavrel-bundle/src/system/registry_values.hpp"
#include "kavrel-bundle/src/system/system_interface.hpp"
#include "kavrel-bundle/src/system/windows_folders.hpp"

namespace kavrel::bundle {

class WindowsSystem final : public SystemInterface {
  public:
    WindowsSystem() = default;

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

// The process's environment and the system's known folders, as the folder operations read them.
WindowsFolderSources windows_folder_sources();

}  // namespace kavrel::bundle
