#pragma once

// A SystemInterface double for the program's in-process tests: folders under a scratch root (the
// programs folder can be switched off), registry entries in memory, and an elevation whose child is
// a function the test provides. Tests only: unlike the real systems it keeps state.

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "kavrel-bundle/src/system/system_interface.hpp"

namespace kavrel::testing {

// A folder that is a full path on either build, as the elevated child requires (its own grammar
// refuses any other).
#ifdef _WIN32
inline const std::string kFullAppFolder = "C:\\apps\\Notes";
#else
inline const std::string kFullAppFolder = "/apps/Notes";
#endif

class FakeSystem final : public bundle::SystemInterface {
  public:
    using Elevation = std::function<std::expected<std::uint32_t, bundle::SystemError>(
        const std::filesystem::path& program, const std::vector<std::string>& arguments)>;

    explicit FakeSystem(std::filesystem::path root) : root_(std::move(root)) {}

    std::optional<std::filesystem::path> programs_dir(bundle::Scope scope) const override {
        if (!has_programs) {
            return std::nullopt;
        }
        return root_ / "programs" / (bundle::is_per_machine(scope) ? "machine" : "user");
    }
    std::optional<std::filesystem::path> start_menu_dir(bundle::Scope scope) const override {
        return root_ / "start-menu" / (bundle::is_per_machine(scope) ? "machine" : "user");
    }
    std::optional<std::filesystem::path> desktop_dir(bundle::Scope scope) const override {
        return root_ / "desktop" / (bundle::is_per_machine(scope) ? "public" : "user");
    }
    std::optional<std::filesystem::path> app_data_dir(bundle::AppDataFolder folder) const override {
        return root_ / "appdata" / (folder == bundle::AppDataFolder::Local ? "local" : "roaming");
    }
    std::expected<std::filesystem::path, bundle::SystemError> temp_dir() const override {
        if (temp_dir_error) {
            return std::unexpected(*temp_dir_error);
        }
        return root_ / "temp";
    }

    std::expected<void, bundle::SystemError> create_shortcut(const std::filesystem::path&,
                                                             const std::filesystem::path&,
                                                             std::string_view) const override {
        return {};
    }
    std::expected<void, bundle::SystemError> write_uninstall_entry(
        const bundle::UninstallEntry& entry) const override {
        const std::lock_guard lock(mutex_);
        entries_[{entry.per_machine, entry.id}] = entry;
        return {};
    }
    std::expected<void, bundle::SystemError> delete_uninstall_entry(std::string_view id,
                                                                    bundle::Scope scope) const override {
        const std::lock_guard lock(mutex_);
        entries_.erase({bundle::is_per_machine(scope), std::string(id)});
        return {};
    }
    std::optional<bundle::UninstallEntry> read_uninstall_entry_in(std::string_view id,
                                                                  bundle::Scope scope) const override {
        const std::lock_guard lock(mutex_);
        const auto found = entries_.find({bundle::is_per_machine(scope), std::string(id)});
        if (found == entries_.end()) {
            return std::nullopt;
        }
        return found->second;
    }

    bool is_file_in_use(const std::filesystem::path&) const override { return false; }
    bool is_admin() const override { return admin; }
    std::expected<std::uint32_t, bundle::SystemError> run_elevated(
        const std::filesystem::path& program, const std::vector<std::string>& arguments) const override {
        return elevation(program, arguments);
    }

    bool has_programs = true;
    bool admin = false;
    std::optional<bundle::SystemError> temp_dir_error;  // the system can't tell its temporary folder
    Elevation elevation = [](const std::filesystem::path&, const std::vector<std::string>&) {
        return std::expected<std::uint32_t, bundle::SystemError>(0u);
    };

  private:
    std::filesystem::path root_;
    mutable std::mutex mutex_;
    mutable std::map<std::pair<bool, std::string>, bundle::UninstallEntry> entries_;  // by scope and id
};

}  // namespace kavrel::testing
