/*
 * Stands in for the system in tests by logging operations and then acting on scratch folders and
 * in-memory lists. The log line is written before the switches and chosen failures are looked at,
 * so a refused call still shows up in calls(). One mutex guards the log, the shortcuts and the
 * entries inside these methods. record() takes it by itself, so a method has to record first and
 * lock afterwards.
 */
#include "kavrel-bundle/src/tests/recording_system.hpp"

#include "kavrel-bundle/src/fsops/fsops.hpp"

namespace kavrel::bundle::testing {

namespace {

// The result serves both as a word in the log and as a folder name under the root.
const char* scope_name(Scope scope) {
    return is_per_machine(scope) ? "machine" : "user";
}

}  // namespace

void RecordingSystem::record(std::string call) const {
    // The mutex is not recursive: calling this with it already held would deadlock.
    std::lock_guard lock(mutex_);
    calls_.push_back(std::move(call));
}

std::vector<std::string> RecordingSystem::calls() const {
    std::lock_guard lock(mutex_);
    // Returns a copy made under the lock, so a test can read it while other threads go on
    // recording.
    return calls_;
}

std::vector<RecordingSystem::Shortcut> RecordingSystem::shortcuts() const {
    std::lock_guard lock(mutex_);
    return shortcuts_;
}

std::optional<std::filesystem::path> RecordingSystem::scope_dir(std::string_view call, bool available,
                                                                std::string_view folder, Scope scope) const {
    record(std::string(call) + " " + scope_name(scope));
    if (!available) {
        return std::nullopt;
    }
    // For the desktop of everyone this logs "desktop_dir machine" and gives root/desktop/machine.
    // Only the path is built; no folder is created.
    return root_ / folder / scope_name(scope);
}

std::optional<std::filesystem::path> RecordingSystem::programs_dir(Scope scope) const {
    return scope_dir("programs_dir", has_programs, "programs", scope);
}

std::optional<std::filesystem::path> RecordingSystem::start_menu_dir(Scope scope) const {
    return scope_dir("start_menu_dir", has_start_menu, "start-menu", scope);
}

std::optional<std::filesystem::path> RecordingSystem::desktop_dir(Scope scope) const {
    return scope_dir("desktop_dir", has_desktop, "desktop", scope);
}

std::optional<std::filesystem::path> RecordingSystem::app_data_dir(AppDataFolder folder) const {
    record(folder == AppDataFolder::Local ? "app_data_dir local" : "app_data_dir roaming");
    if (!has_app_data) {
        return std::nullopt;
    }
    return root_ / "appdata" / (folder == AppDataFolder::Local ? "local" : "roaming");
}

std::expected<std::filesystem::path, SystemError> RecordingSystem::temp_dir() const {
    record("temp_dir");
    if (temp_dir_error) {
        return std::unexpected(*temp_dir_error);
    }
    return root_ / "temp";
}

std::expected<void, SystemError> RecordingSystem::create_shortcut(const std::filesystem::path& shortcut,
                                                                  const std::filesystem::path& target,
                                                                  std::string_view description) const {
    // Only the file name is logged, which keeps the expected log independent of the scratch
    // folder.
    record("create_shortcut " + shortcut.filename().string());
    if (shortcut_error) {
        return std::unexpected(*shortcut_error);
    }
    // The folder getters only build paths, so the parent may not exist yet.
    if (auto created = fsops::create_directories(shortcut.parent_path()); !created) {
        return created;
    }
    if (auto written = fsops::write_file(shortcut, shortcut_file_text(), fsops::FileMode::Regular);
        !written) {
        return written;
    }
    // Reached only once the file is on disk, so a failed write leaves nothing in shortcuts(). The
    // lock is not held during the file work.
    std::lock_guard lock(mutex_);
    shortcuts_.push_back(Shortcut{shortcut, target, std::string(description)});
    return {};
}

std::expected<void, SystemError> RecordingSystem::write_uninstall_entry(const UninstallEntry& entry) const {
    record(std::string("write_uninstall_entry ") + (entry.per_machine ? "machine" : "user"));
    if (registry_write_error) {
        return std::unexpected(*registry_write_error);
    }
    std::lock_guard lock(mutex_);
    // Writing the same id in the same scope again replaces the entry; the other scope keeps its
    // own.
    entries[{entry.per_machine, entry.id}] = entry;
    return {};
}

std::expected<void, SystemError> RecordingSystem::delete_uninstall_entry(std::string_view id,
                                                                         Scope scope) const {
    record(std::string("delete_uninstall_entry ") + scope_name(scope));
    if (registry_delete_error) {
        return std::unexpected(*registry_delete_error);
    }
    std::lock_guard lock(mutex_);
    // Erasing an entry that doesn't exist changes nothing and still counts as success.
    entries.erase({is_per_machine(scope), std::string(id)});
    return {};
}

std::optional<UninstallEntry> RecordingSystem::read_uninstall_entry_in(std::string_view id,
                                                                       Scope scope) const {
    // One lookup of the entry, the user's root and everyone's together.
    if (!is_per_machine(scope)) {
        record("read_uninstall_entry");
    }
    std::lock_guard lock(mutex_);
    if (const auto found = entries.find({is_per_machine(scope), std::string(id)}); found != entries.end()) {
        // Copies the entry out before the lock is released, as the map may change afterwards.
        return found->second;
    }
    return std::nullopt;
}

bool RecordingSystem::is_file_in_use(const std::filesystem::path& path) const {
    record("is_file_in_use");
    // The set compares paths by their text, so a test must spell the path as the caller does.
    // Paths not listed get a real check on disk.
    return in_use.contains(path) || fsops::is_in_use(path);
}

std::expected<std::uint32_t, SystemError> RecordingSystem::run_elevated(
    const std::filesystem::path&, const std::vector<std::string>&) const {
    // Nothing is started and the arguments aren't logged; callers always get a refusal.
    record("run_elevated");
    return std::unexpected(SystemError::of_kind(SystemError::Kind::PermissionDenied));
}

}  // namespace kavrel::bundle::testing
