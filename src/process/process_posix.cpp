/*
 * Starts a program through posix_spawn without waiting for it, and finds the running executable's
 * path through /proc/self/exe. A start fills the file actions and attributes held by a SpawnSetup,
 * then builds null-terminated pointer arrays over strings it owns, and one spawn call reads them
 * all. A failed spawn or link read comes back as a SystemError made from the error number.
 */
#include "src/process/process.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

extern char** environ;

namespace kavrel {

namespace {

// posix_spawn's own resources, released on every path.
class SpawnSetup {
  public:
    SpawnSetup() {
        posix_spawn_file_actions_init(&actions_);
        posix_spawnattr_init(&attributes_);
    }
    ~SpawnSetup() {
        posix_spawn_file_actions_destroy(&actions_);
        posix_spawnattr_destroy(&attributes_);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    posix_spawn_file_actions_t actions_{};
    posix_spawnattr_t attributes_{};
};

}  // namespace

std::expected<std::filesystem::path, bundle::SystemError> own_program_path() {
    std::error_code error;
    auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        return std::unexpected(bundle::SystemError::from_errno(error.value()));
    }
    return path;
}

std::expected<void, bundle::SystemError> start_detached(const ProcessStart& start) {
    SpawnSetup setup;
    // The child changes folder before it executes the program, so a relative `program` is looked
    // up from the working folder.
    if (start.working_folder) {
        posix_spawn_file_actions_addchdir_np(&setup.actions_, start.working_folder->c_str());
    }
    if (start.console == ConsoleWindow::None) {
        for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
            posix_spawn_file_actions_addopen(&setup.actions_, fd, "/dev/null",
                                             fd == STDIN_FILENO ? O_RDONLY : O_WRONLY, 0);
        }
    }
    // Only the standard descriptors reach the new program, also one opened without close-on-exec.
    posix_spawn_file_actions_addclosefrom_np(&setup.actions_, STDERR_FILENO + 1);
    // This program ignores SIGPIPE (its output may go nowhere); the started one gets the default.
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&setup.attributes_, &defaults);
    // Without this flag the spawn ignores the signal set stored above.
    posix_spawnattr_setflags(&setup.attributes_, POSIX_SPAWN_SETSIGDEF);

    // `argv` points into these strings, so the list must be complete before the pointers are
    // taken: a later insertion could move them.
    std::vector<std::string> texts;
    texts.reserve(start.arguments.size() + 1);
    texts.push_back(start.program.string());
    texts.insert(texts.end(), start.arguments.begin(), start.arguments.end());
    std::vector<char*> argv;
    argv.reserve(texts.size() + 1);
    for (std::string& text : texts) {
        argv.push_back(text.data());
    }
    argv.push_back(nullptr);

    // An empty list given by the caller means an empty environment; only a missing one falls back
    // to `environ`.
    std::vector<std::string> variables = start.environment.value_or(std::vector<std::string>());
    std::vector<char*> envp;
    for (std::string& variable : variables) {
        envp.push_back(variable.data());
    }
    envp.push_back(nullptr);

    pid_t child = 0;
    // posix_spawn returns the error number itself, so errno isn't consulted.
    const int error = posix_spawn(&child, start.program.c_str(), &setup.actions_, &setup.attributes_,
                                  argv.data(), start.environment ? envp.data() : environ);
    if (error != 0) {
        return std::unexpected(bundle::SystemError::from_errno(error));
    }
    return {};
}

}  // namespace kavrel
