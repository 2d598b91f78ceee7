/*
 * Plays the Windows side of an installation on a POSIX system by mapping folders and registry keys
 * to paths below one root. The root is worked out from environment variables on each use, so
 * changing them moves later calls to another world. Uninstall entries go through the same value
 * encoding as real registry data: key_file vets the id, the values are converted and stored, and
 * reading hands them back to read_entry_values. Elevation is played by spawning the program with
 * an extra variable, which is_admin then finds in the child.
 */
#include "kavrel-bundle/src/system/host_system.hpp"

#include <fcntl.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <system_error>

#include "kavrel-bundle/src/core/paths.hpp"
#include "kavrel-bundle/src/core/utf16.hpp"
#include "kavrel-bundle/src/fsops/fsops.hpp"
#include "kavrel-bundle/src/system/host_registry.hpp"
#include "kavrel-bundle/src/system/host_shortcut.hpp"
#include "kavrel-bundle/src/system/registry_values.hpp"

// POSIX leaves this variable for the program to declare; elevated_environment walks it to copy the
// current variables.
extern char** environ;

namespace kavrel::bundle {

namespace {

constexpr std::string_view kUninstallerName = "Uninstall.exe";

// An empty variable counts as unset, so an empty KAVREL_HOST_ROOT falls through to the next choice
// in root(). The text is copied because the pointer from getenv may stop being valid once the
// environment changes.
std::optional<std::string> environment(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') {
        return std::nullopt;
    }
    return std::string(value);
}

// Tries HOME, then the password database entry of the real user, then the temporary folder. The
// last step uses an error code, so a failure there yields an empty path instead of an exception.
std::filesystem::path home_folder() {
    if (const auto home = environment("HOME")) {
        return path_from_utf8(*home);
    }
    if (const passwd* entry = ::getpwuid(::getuid()); entry != nullptr && entry->pw_dir != nullptr) {
        return entry->pw_dir;
    }
    std::error_code error;
    return std::filesystem::temp_directory_path(error);
}

// Picks the subfolder by scope: area "desktop" with the names "user" and "public" gives
// <root>/desktop/public for a per-machine install and <root>/desktop/user otherwise.
std::filesystem::path scoped(std::string_view area, Scope scope, std::string_view user,
                             std::string_view machine) {
    return HostSystem::root() / path_from_utf8(area) / path_from_utf8(is_per_machine(scope) ? machine : user);
}

// The key file of an id that can name one; an id with a separator or a reserved name names none, so
// nothing but the app's own file is ever touched.
std::optional<std::filesystem::path> key_file(std::string_view id, Scope scope) {
    // An id such as "a/b" is refused because exactly one path component is required. This has to
    // come before registry_file, which builds a path from the id without checking it.
    const auto name = safe_relative_path(id);
    if (!name || std::distance(name->begin(), name->end()) != 1) {
        return std::nullopt;
    }
    return HostSystem::registry_file(id, scope);
}

// Gives none when the id can't name a key file, when no values can be read from it, or when
// read_entry_values misses a required one. The lambda takes the place of an open key, so host
// files and registry data are judged by the same rules.
std::optional<UninstallEntry> read_entry(std::string_view id, Scope scope) {
    const auto file = key_file(id, scope);
    if (!file) {
        return std::nullopt;
    }
    const auto values = host::read_key(*file);
    if (!values) {
        return std::nullopt;
    }
    // The Windows code for a missing value, so the callback answers an unknown name as a registry
    // query would.
    constexpr std::uint32_t kFileNotFound = 2;
    auto entry = read_entry_values(
        id, scope, [&](std::u16string_view name) -> std::expected<RegistryData, std::uint32_t> {
            const host::RegistryValue* value = host::find_value(*values, utf8_from_utf16(name));
            if (value == nullptr) {
                return std::unexpected(kFileNotFound);
            }
            return host::to_registry_data(*value);
        });
    // read_entry_values joins in the Windows manner, but a backslash is an ordinary file name
    // character on POSIX, so its uninstaller path is replaced here.
    if (entry) {
        // Joined with the host's separator: the location is a host path.
        entry->uninstaller = entry->install_location / path_from_utf8(kUninstallerName);
    }
    return entry;
}

// The environment for the elevated child: the current one with "KAVREL_HOST_ADMIN=1".
std::vector<std::string> elevated_environment() {
    constexpr std::string_view kAdmin = "KAVREL_HOST_ADMIN=";
    std::vector<std::string> variables;
    // An inherited KAVREL_HOST_ADMIN is dropped before the new one is added. With both "=0" and
    // "=1" in the list, the child's lookup could find the old value first.
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        if (!std::string_view(*entry).starts_with(kAdmin)) {
            variables.emplace_back(*entry);
        }
    }
    variables.emplace_back(std::string(kAdmin) + "1");
    return variables;
}

// Builds the null-ended pointer array that posix_spawn expects. The pointers lead into the strings
// of `texts`, so that vector must outlive the result and stay unchanged while it is in use.
std::vector<char*> pointers(std::vector<std::string>& texts) {
    std::vector<char*> result;
    result.reserve(texts.size() + 1);
    for (auto& text : texts) {
        result.push_back(text.data());
    }
    result.push_back(nullptr);
    return result;
}

}  // namespace

std::filesystem::path HostSystem::root() {
    if (const auto root = environment("KAVREL_HOST_ROOT")) {
        return path_from_utf8(*root);
    }
    if (const auto data = environment("XDG_DATA_HOME")) {
        return path_from_utf8(*data) / "kavrel-host";
    }
    return home_folder() / ".local" / "share" / "kavrel-host";
}

std::filesystem::path HostSystem::registry_file(std::string_view id, Scope scope) {
    // The ending is added to the text rather than set as an extension, so the id "app.v2" gives
    // "app.v2.json" and keeps its own dot.
    return scoped("registry", scope, "user", "machine") / path_from_utf8(std::string(id) + ".json");
}

std::optional<std::filesystem::path> HostSystem::programs_dir(Scope scope) const {
    return scoped("programs", scope, "user", "machine");
}

std::optional<std::filesystem::path> HostSystem::start_menu_dir(Scope scope) const {
    return scoped("start-menu", scope, "user", "machine");
}

std::optional<std::filesystem::path> HostSystem::desktop_dir(Scope scope) const {
    return scoped("desktop", scope, "user", "public");
}

std::optional<std::filesystem::path> HostSystem::app_data_dir(AppDataFolder folder) const {
    return root() / "appdata" / (folder == AppDataFolder::Local ? "local" : "roaming");
}

std::expected<std::filesystem::path, SystemError> HostSystem::temp_dir() const {
    std::error_code error;
    auto folder = std::filesystem::temp_directory_path(error);
    // A failed lookup falls back to a fixed folder, so this implementation never returns an error.
    if (error) {
        return "/tmp";
    }
    return folder;
}

std::expected<void, SystemError> HostSystem::create_shortcut(const std::filesystem::path& shortcut,
                                                             const std::filesystem::path& target,
                                                             std::string_view description) const {
    // A bare file name has no parent to create. Errors from creating folders are returned
    // unchanged, without the "io:" prefix used further down.
    if (shortcut.has_parent_path()) {
        if (auto created = fsops::create_directories(shortcut.parent_path()); !created) {
            return created;
        }
    }
    // Errors of reading the target and of writing the file read "io:" and the cause, as the shell
    // link writer reports them on Windows.
    const auto io = [](const SystemError& cause) {
        return std::unexpected(SystemError::with_message(SystemError::Kind::Other, "io:" + cause.display()));
    };
    // The target must already exist, since its size is stored in the link. When this fails, no
    // shortcut file has been written, though its folder may have been created.
    const auto found = fsops::metadata(target);
    if (!found) {
        return io(found.error());
    }
    const auto bytes = host::shortcut_file_bytes(target, found->size, description);
    if (!bytes) {
        return io(SystemError::with_message(SystemError::Kind::Other,
                                            "the target's path can't be named in a shortcut"));
    }
    if (auto written = fsops::write_file(shortcut, *bytes, fsops::FileMode::Regular); !written) {
        return io(written.error());
    }
    return {};
}

std::expected<void, SystemError> HostSystem::write_uninstall_entry(const UninstallEntry& entry) const {
    // The scope comes from the entry itself, so its per_machine flag decides which of the two key
    // files is written.
    const auto file = key_file(entry.id, scope_of(entry.per_machine));
    if (!file) {
        return std::unexpected(
            SystemError::with_message(SystemError::Kind::Other, "the app id can't name a key"));
    }
    // The very values, in the very order, that Windows gets.
    std::vector<host::RegistryValue> values;
    for (const auto& named : uninstall_entry_values(entry)) {
        if (auto value = host::from_registry_data(utf8_from_utf16(named.name), named.data)) {
            values.push_back(std::move(*value));
        }
    }
    return host::update_key(*file, values);
}

std::expected<void, SystemError> HostSystem::delete_uninstall_entry(std::string_view id, Scope scope) const {
    const auto file = key_file(id, scope);
    // An id that names no key has nothing to delete and counts as success, while
    // write_uninstall_entry reports the same id as an error.
    if (!file) {
        return {};
    }
    // A file that is already gone is also success, so deleting twice is harmless; other failures
    // are passed on.
    if (auto removed = fsops::remove_file(*file);
        !removed && removed.error().kind() != SystemError::Kind::NotFound) {
        return removed;
    }
    return {};
}

std::optional<UninstallEntry> HostSystem::read_uninstall_entry_in(std::string_view id, Scope scope) const {
    return read_entry(id, scope);
}

bool HostSystem::is_file_in_use(const std::filesystem::path& path) const {
    return fsops::is_in_use(path);
}

bool HostSystem::is_admin() const {
    return ::geteuid() == 0 || environment("KAVREL_HOST_ADMIN") == "1";
}

std::expected<std::uint32_t, SystemError> HostSystem::run_elevated(
    const std::filesystem::path& program, const std::vector<std::string>& arguments) const {
    // Checked before anything is spawned, so a declined request has no side effects.
    if (environment("KAVREL_HOST_ELEVATION") == "decline") {
        return std::unexpected(SystemError::of_kind(SystemError::Kind::PermissionDenied));
    }
    std::vector<std::string> argument_texts;
    // By convention the first argument is the program itself; the caller's arguments follow it.
    argument_texts.push_back(program.string());
    argument_texts.insert(argument_texts.end(), arguments.begin(), arguments.end());
    std::vector<std::string> environment_texts = elevated_environment();
    // Both text vectors must be complete by now, because growing them later could move the strings
    // these pointers lead to.
    auto argv = pointers(argument_texts);
    auto envp = pointers(environment_texts);

    // Started without a console of its own, as the hidden elevated child is on Windows: no standard
    // input or output; errors still reach the terminal.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    // posix_spawn takes the path as given, without searching PATH, and returns the error number
    // itself, which is why `started` is used below and not errno.
    const int started = ::posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0) {
        return std::unexpected(SystemError::from_errno(started));
    }
    int status = 0;
    // A signal can interrupt the wait while the child still runs, so EINTR means waiting again.
    // WEXITSTATUS below yields just the low 8 bits of the exit code: a child that exits with 256
    // is seen as 0.
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            return std::unexpected(SystemError::from_errno(errno));
        }
    }
    // A child ended by a signal has no exit code to read; Windows' reader gives 1 then.
    return WIFEXITED(status) ? static_cast<std::uint32_t>(WEXITSTATUS(status)) : 1u;
}

}  // namespace kavrel::bundle
