#pragma once

// A SystemInterface double for engine tests: folders under a scratch folder (each can be switched
// off), registry entries in memory keyed by scope and id, a set of paths in use, chosen failures,
// and a record of every call. Unlike HostSystem it keeps state, so it is for tests only.

#include <map>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kavrel-bundle/src/system/system_interface.hpp"

namespace kavrel::bundle::testing {

// What the double writes as a shortcut: a shell link's header (its size and class), zeros after.
inline std::string shortcut_file_text() {
    std::string text(76, '\0');
    const unsigned char start[] = {0x4C, 0, 0,    0, 0x01, 0x14, 0x02, 0, 0, 0,
                                   0,    0, 0xC0, 0, 0,    0,    0,    0, 0, 0x46};
    text.replace(0, sizeof start, reinterpret_cast<const char*>(start), sizeof start);
    return text;
}

class RecordingSystem final : public SystemInterface {
  public:
    explicit RecordingSystem(std::filesystem::path root) : root_(std::move(root)) {}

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
    bool is_admin() const override { return admin; }
    std::expected<std::uint32_t, SystemError> run_elevated(
        const std::filesystem::path& program, const std::vector<std::string>& arguments) const override;

    // Configuration.
    bool has_programs = true;
    bool has_start_menu = true;
    bool has_desktop = true;
    bool has_app_data = true;
    bool admin = false;
    std::set<std::filesystem::path> in_use;
    std::optional<SystemError> registry_write_error;
    std::optional<SystemError> registry_delete_error;
    std::optional<SystemError> shortcut_error;
    std::optional<SystemError> temp_dir_error;  // the system can't tell its temporary folder

    // Registered entries by (per_machine, id).
    mutable std::map<std::pair<bool, std::string>, UninstallEntry> entries;

    struct Shortcut {
        std::filesystem::path file;
        std::filesystem::path target;
        std::string description;
    };
    std::vector<Shortcut> shortcuts() const;
    std::vector<std::string> calls() const;  // operation names, in order
    void register_entry(UninstallEntry entry) { entries[{entry.per_machine, entry.id}] = std::move(entry); }

  private:
    void record(std::string call) const;
    // A folder of the scope under the root, after recording the call; nothing when switched off.
    std::optional<std::filesystem::path> scope_dir(std::string_view call, bool available,
                                                   std::string_view folder, Scope scope) const;

    std::filesystem::path root_;
    mutable std::mutex mutex_;
    mutable std::vector<std::string> calls_;
    mutable std::vector<Shortcut> shortcuts_;
};

}  // namespace kavrel::bundle::testing
