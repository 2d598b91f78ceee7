#pragma once

#include "kavrel-bundle/src/system/system_interface.hpp"

namespace kavrel {

// The system as the elevated child sees it: every operation of `system`, but of the Uninstall
// registry only everyone's root. The child's requests are always for everyone, and the user's root
// (HKCU) is the user's to write: an entry there must never make a folder pass as the registered
// installation, nor turn an uninstall for everyone into one for the user.
class EveryonesEntriesOnly final : public bundle::SystemInterface {
  public:
    explicit EveryonesEntriesOnly(const bundle::SystemInterface& system) : system_(system) {}

    std::optional<std::filesystem::path> programs_dir(bundle::Scope scope) const override {
        return system_.programs_dir(scope);
    }
    std::optional<std::filesystem::path> start_menu_dir(bundle::Scope scope) const override {
        return system_.start_menu_dir(scope);
    }
    std::optional<std::filesystem::path> desktop_dir(bundle::Scope scope) const override {
        return system_.desktop_dir(scope);
    }
    std::optional<std::filesystem::path> app_data_dir(bundle::AppDataFolder folder) const override {
        return system_.app_data_dir(folder);
    }
    std::expected<std::filesystem::path, bundle::SystemError> temp_dir() const override {
        return system_.temp_dir();
    }
    std::expected<void, bundle::SystemError> create_shortcut(const std::filesystem::path& shortcut,
                                                             const std::filesystem::path& target,
                                                             std::string_view description) const override {
        return system_.create_shortcut(shortcut, target, description);
    }
    std::expected<void, bundle::SystemError> write_uninstall_entry(
        const bundle::UninstallEntry& entry) const override {
        return system_.write_uninstall_entry(entry);
    }
    std::expected<void, bundle::SystemError> delete_uninstall_entry(std::string_view id,
                                                                    bundle::Scope scope) const override {
        return system_.delete_uninstall_entry(id, scope);
    }
    std::optional<bundle::UninstallEntry> read_uninstall_entry_in(std::string_view id,
                                                                  bundle::Scope scope) const override {
        if (!bundle::is_per_machine(scope)) {
            return std::nullopt;
        }
        return system_.read_uninstall_entry_in(id, scope);
    }
    bool is_file_in_use(const std::filesystem::path& path) const override {
        return system_.is_file_in_use(path);
    }
    bool is_admin() const override { return system_.is_admin(); }
    std::expected<std::uint32_t, bundle::SystemError> run_elevated(
        const std::filesystem::path& program, const std::vector<std::string>& arguments) const override {
        return system_.run_elevated(program, arguments);
    }

  private:
    const bundle::SystemInterface& system_;
};

}  // namespace kavrel
