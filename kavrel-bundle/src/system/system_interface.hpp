#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kavrel-bundle/src/core/system_error.hpp"

namespace kavrel::bundle {

// For everyone on this PC, or for the current user alone.
enum class Scope : std::uint8_t { PerUser, PerMachine };

constexpr Scope scope_of(bool per_machine) {
    return per_machine ? Scope::PerMachine : Scope::PerUser;
}
constexpr bool is_per_machine(Scope scope) {
    return scope == Scope::PerMachine;
}

// The user's application-data folder that does not roam with the profile, or the one that does.
enum class AppDataFolder : std::uint8_t { Roaming, Local };

// The registered installation: what install writes to the Uninstall registry entry and returns, and
// what reading the entry yields back.
struct UninstallEntry {
    std::string id;
    std::string name;
    std::string version;
    std::filesystem::path install_location;  // the install folder as the options held it
    std::filesystem::path exe;               // the app's program, full path
    std::filesystem::path uninstaller;       // install_location joined with "Uninstall.exe"
    std::optional<std::string> publisher;
    std::optional<std::string> homepage;
    std::uint64_t estimated_size_kib = 0;
    bool per_machine = false;

    bool operator==(const UninstallEntry&) const = default;
};

// The engine's one door to the operating system's services: known folders, shortcut files, the
// Uninstall registry entry, the in-use and administrator tests and elevation. Files and folders
// themselves go through fsops.
//
// Implementations hold no mutable state: every operation may be called from any thread, also from
// several at once, and none takes a lock. One object is created at start-up and shared by counted
// handles; the engine only borrows it.
class SystemInterface {
  public:
    virtual ~SystemInterface() = default;

    // 1. The folder under which apps are installed for the scope; nothing when there is none.
    virtual std::optional<std::filesystem::path> programs_dir(Scope scope) const = 0;
    // 2. The Start menu's "Programs" folder of the scope; nothing when there is none.
    virtual std::optional<std::filesystem::path> start_menu_dir(Scope scope) const = 0;
    // 3. The desktop folder of the scope; nothing when there is none.
    virtual std::optional<std::filesystem::path> desktop_dir(Scope scope) const = 0;
    // 4. The user's local or roaming application-data folder; nothing when it can't be found.
    virtual std::optional<std::filesystem::path> app_data_dir(AppDataFolder folder) const = 0;
    // 5. The user's temporary folder, without a trailing separator, or the system's error when it
    // can't tell; the folder need not exist.
    [[nodiscard]] virtual std::expected<std::filesystem::path, SystemError> temp_dir() const = 0;

    // 6. Writes a shortcut file that starts `target`, with `description` as its comment. The target
    // exists when this is called.
    [[nodiscard]] virtual std::expected<void, SystemError> create_shortcut(
        const std::filesystem::path& shortcut, const std::filesystem::path& target,
        std::string_view description) const = 0;
    // 7. Registers the app under the root of the entry's scope.
    [[nodiscard]] virtual std::expected<void, SystemError> write_uninstall_entry(
        const UninstallEntry& entry) const = 0;
    // 8. Removes the app's entry under the scope's root; a missing entry counts as success.
    [[nodiscard]] virtual std::expected<void, SystemError> delete_uninstall_entry(std::string_view id,
                                                                                  Scope scope) const = 0;
    // 9. The registered installation under the scope's root alone; nothing when there is none or it
    // is incomplete. Never fails.
    virtual std::optional<UninstallEntry> read_uninstall_entry_in(std::string_view id, Scope scope) const = 0;
    // The registered installation, the user's looked up before everyone's.
    std::optional<UninstallEntry> read_uninstall_entry(std::string_view id) const {
        if (auto entry = read_uninstall_entry_in(id, Scope::PerUser)) {
            return entry;
        }
        return read_uninstall_entry_in(id, Scope::PerMachine);
    }

    // 10. True only when the file exists and another process holds it so that it can't be opened for
    // exclusive use. Never fails.
    virtual bool is_file_in_use(const std::filesystem::path& path) const = 0;
    // 11. Whether the current user runs with administrator rights. Never fails.
    virtual bool is_admin() const = 0;
    // 12. Starts `program` with administrator rights and no window, each argument passed as its own
    // argument, waits without time-out and yields its exit code. A user who declines the consent
    // prompt gives an error of the permission-denied kind.
    [[nodiscard]] virtual std::expected<std::uint32_t, SystemError> run_elevated(
        const std::filesystem::path& program, const std::vector<std::string>& arguments) const = 0;

  protected:
    SystemInterface() = default;
    SystemInterface(const SystemInterface&) = default;
    SystemInterface& operator=(const SystemInterface&) = default;
};

}  // namespace kavrel::bundle
