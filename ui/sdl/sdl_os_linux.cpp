// Linux: the folder picker through zenity and the appearance through gsettings, each run as a
// program with an argument vector (no shell), when installed.

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/sdl/sdl_os.hpp"

// Supplies the Linux side of the system services: desktop settings, the folder picker, file
// reading and writing, and plain answers where there is nothing to call. Settings and picker share
// one path: on_path checks that the helper program is installed, run starts it and collects its
// output, and the caller parses the text. A missing or failing helper gives unset preferences or a
// cancelled prompt, not an error. File functions return the system's message or a short one of
// their own. pick_folder and desktop_preferences block until their program ends.
extern char** environ;

namespace ui::sdl_os {

namespace {

// Whether `name` is a program on PATH.
bool on_path(std::string_view name) {
    // The pointer belongs to the environment, and the views below read it in place, so the
    // variable must not change during the search.
    const char* path = std::getenv("PATH");
    if (path == nullptr) {
        return false;
    }
    std::string_view rest(path);
    while (!rest.empty()) {
        const std::size_t colon = rest.find(':');
        const std::string_view folder = rest.substr(0, colon);
        std::error_code error;
        const auto candidate = std::filesystem::path(folder) / name;
        // An empty entry, as in "/usr/bin::/bin", is skipped; joined with the name it would be a
        // path relative to the current folder.
        if (!folder.empty() && access(candidate.c_str(), X_OK) == 0) {
            return true;
        }
        if (colon == std::string_view::npos) {
            break;
        }
        rest.remove_prefix(colon + 1);
    }
    return false;
}

// An exit code of -1 means that the program did not exit by itself, for example because a signal
// ended it.
struct RunResult {
    int exit_code = -1;
    std::string out;
};

// Runs a program and collects its standard output; none when it could not be started.
std::optional<RunResult> run(const std::vector<std::string>& arguments) {
    // Close-on-exec, so that no program started meanwhile on another thread holds the pipe open.
    int pipe_fds[2];
    if (pipe2(pipe_fds, O_CLOEXEC) != 0) {
        return std::nullopt;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The copy made by dup2 does not inherit close-on-exec, so the child keeps its standard output
    // while the original pipe ends close.
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
    // The helper's messages are discarded, so they reach neither the caller's result nor this
    // process's standard error.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
        // The pointers borrow from `arguments`, which outlives the call. The cast only satisfies
        // the signature; posix_spawnp does not change the strings. The list must hold at least the
        // program's name, since argv[0] is what gets looked up on PATH.
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop its write end before reading. While it stayed open, the loop below
    // would never see the end of the output.
    close(pipe_fds[1]);
    if (spawned != 0) {
        close(pipe_fds[0]);
        return std::nullopt;
    }
    RunResult result;
    char buffer[4096];
    ssize_t count = 0;
    // The output is drained before waiting for the exit. The other way round, a program that
    // filled the pipe would block on writing while this process blocked in waitpid.
    while ((count = read(pipe_fds[0], buffer, sizeof buffer)) > 0) {
        result.out.append(buffer, static_cast<std::size_t>(count));
    }
    close(pipe_fds[0]);
    int status = 0;
    // A signal can interrupt the wait, which is then repeated so that the child is reaped and its
    // status is real.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// The value of `key` in the output of `gsettings list-recursively`: one "schema key value" a line.
std::optional<std::string_view> listed_setting(std::string_view listing, std::string_view key) {
    while (!listing.empty()) {
        const std::size_t end = listing.find('\n');
        std::string_view line = listing.substr(0, end);
        // Steps past the line before it is examined, so every `continue` below moves on. The last
        // line may lack a newline; then nothing is left.
        listing.remove_prefix(end == std::string_view::npos ? listing.size() : end + 1);
        const std::size_t schema_end = line.find(' ');
        if (schema_end == std::string_view::npos) {
            continue;
        }
        line.remove_prefix(schema_end + 1);
        // The space after the key is required so that a longer key with the same beginning does
        // not match. From "org.gnome.desktop.interface color-scheme 'prefer-dark'" the value is
        // 'prefer-dark' with its quotes, as a view into the caller's text.
        if (line.starts_with(key) && line.size() > key.size() && line[key.size()] == ' ') {
            std::string_view value = line.substr(key.size() + 1);
            while (!value.empty() && value.back() == ' ') {
                value.remove_suffix(1);
            }
            return value;
        }
    }
    return std::nullopt;
}

}  // namespace

DesktopPreferences preferences_from_gsettings(std::string_view listing) {
    DesktopPreferences preferences;
    if (const auto scheme = listed_setting(listing, "color-scheme")) {
        // The comparison includes the quotes that gsettings prints around strings. Any other
        // listed value counts as light; only a key that is not listed leaves the appearance unset.
        preferences.appearance = *scheme == "'prefer-dark'" ? Appearance::Dark : Appearance::Light;
    }
    if (const auto animations = listed_setting(listing, "enable-animations")) {
        // The sense is turned round: animations switched off, "false", means that reduced motion
        // is wanted.
        preferences.reduced_motion = *animations == "false";
    }
    return preferences;
}

DesktopPreferences desktop_preferences() {
    DesktopPreferences preferences;
    if (!on_path("gsettings")) {
        return preferences;
    }
    // One program for both keys: each start of it costs tens of milliseconds.
    const auto result = run({"gsettings", "list-recursively", "org.gnome.desktop.interface"});
    if (!result || result->exit_code != 0) {
        return preferences;
    }
    return preferences_from_gsettings(result->out);
}

// The desktop decides corners, and has no compositor clock or build number to ask for.
std::optional<std::string> missing_display(std::string_view requested_driver) {
    const auto set = [](const char* name) {
        const char* value = std::getenv(name);
        // A variable that is set but empty counts as not set.
        return value != nullptr && *value != '\0';
    };
    // A driver chosen by the caller or the environment ends the check, since such a driver may
    // need no display.
    if (!requested_driver.empty() || set("SDL_VIDEODRIVER") || set("DISPLAY") || set("WAYLAND_DISPLAY")) {
        return std::nullopt;
    }
    return "no display to show a window on: neither DISPLAY nor WAYLAND_DISPLAY is set";
}

void set_corner_preference(SDL_Window*, CornerPreference) {}
std::optional<CompositionTiming> composition_timing() {
    return std::nullopt;
}
std::optional<std::uint32_t> os_build_number() {
    return std::nullopt;
}
void compact_heap() {}

bool has_standard_error() {
    const int flags = ::fcntl(STDERR_FILENO, F_GETFL);
    // The descriptor is closed when fcntl fails. The access mode is a field to be masked out and
    // compared, because O_RDONLY is 0 and cannot be tested as a bit.
    return flags != -1 && (flags & O_ACCMODE) != O_RDONLY;
}

std::optional<std::filesystem::path> test_script_path() {
    const char* value = std::getenv("UI_TEST_SCRIPT");
    if (value == nullptr || *value == '\0') {
        return std::nullopt;
    }
    return std::filesystem::path(value);
}

std::expected<std::string, std::string> read_regular_file(const std::filesystem::path& path,
                                                          std::size_t limit) {
    // Non-blocking, so that a pipe or a device is refused instead of waited on.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        return std::unexpected(std::string(std::strerror(errno)));
    }
    // Closes the descriptor on every return below, including the early refusals.
    struct Close {
        int fd;
        ~Close() { close(fd); }
    } closer{fd};
    struct stat info {};
    // Asks about the open descriptor and not the path, so the file checked is the one read even if
    // the name is replaced meanwhile.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        return std::unexpected(std::string("not a regular file"));
    }
    // A file of exactly `limit` bytes is accepted. The check comes before the allocation, so the
    // limit bounds the memory used as well.
    if (static_cast<std::uint64_t>(info.st_size) > limit) {
        return std::unexpected(std::string("larger than ") + std::to_string(limit) + " bytes");
    }
    std::string text(static_cast<std::size_t>(info.st_size), '\0');
    std::size_t done = 0;
    while (done < text.size()) {
        // One read may deliver less than was asked for, so the loop continues from `done` until
        // the size seen by fstat is reached. Bytes added to the file later are not read.
        const ssize_t n = read(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    // Drops the unfilled zero bytes when the file ended earlier than its size had said.
    text.resize(done);
    return text;
}

std::expected<void, std::string> write_new_file(const std::filesystem::path& path,
                                                std::span<const std::uint8_t> bytes) {
    // Written under a name of its own first and linked to its name once whole, so that a reader
    // that waits for the name never sees part of the file. link() never replaces a name and never
    // follows a link at it.
    const std::filesystem::path writing = path.native() + ".writing-" + std::to_string(getpid());
    // O_EXCL makes the open fail if the working name already exists. The name holds the process
    // id, so process 42 writes "a.txt" as "a.txt.writing-42", and two threads writing the same
    // path at once cannot share a file.
    const int fd = open(writing.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        return std::unexpected(std::string(std::strerror(errno)));
    }
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            // errno is saved before close and unlink, which may overwrite it. A write of 0 bytes
            // sets no errno, so EIO stands in for it.
            const int error = n < 0 ? errno : EIO;
            close(fd);
            unlink(writing.c_str());
            return std::unexpected(std::string(std::strerror(error)));
        }
        done += static_cast<std::size_t>(n);
    }
    // Some file systems report a failed write only on close, so the file counts as whole only
    // after this succeeds.
    if (close(fd) != 0) {
        unlink(writing.c_str());
        return std::unexpected(std::string("the file could not be finished"));
    }
    // The working file lies in the same folder, as link() cannot cross file systems. Its error,
    // such as EEXIST for a taken name, is kept before unlink can change errno. The working name
    // goes either way; after success the data lives on under the final name.
    const int linked = link(writing.c_str(), path.c_str()) == 0 ? 0 : errno;
    unlink(writing.c_str());
    if (linked != 0) {
        return std::unexpected(std::string(std::strerror(linked)));
    }
    return {};
}
bool start_system_move(SDL_Window*) {
    return false;
}
bool start_system_resize(SDL_Window*, ResizeEdge) {
    return false;
}
void show_window_menu(SDL_Window*, int, int) {}

PathPromptAnswer pick_folder(const PathPromptOptions& options) {
    using Paths = std::vector<std::filesystem::path>;
    if (!on_path("zenity")) {
        return std::optional<Paths>();  // no picker: as if cancelled
    }
    std::vector<std::string> arguments = {"zenity", "--file-selection"};
    // The chooser shows either files or folders, so when both are allowed it is left in file mode.
    if (options.directories && !options.files) {
        arguments.push_back("--directory");
    }
    if (options.multiple) {
        arguments.push_back("--multiple");
        // zenity separates paths with "|" by default. A newline is asked for instead, to match the
        // splitting below.
        arguments.push_back("--separator=\n");
    }
    if (options.prompt) {
        // The label goes inside one argument and no shell reads it, so spaces and quotes in the
        // prompt need no escaping.
        arguments.push_back("--ok-label=" + *options.prompt);
    }
    auto result = run(arguments);
    if (!result) {
        return std::optional<Paths>();
    }
    if (result->exit_code != 0) {
        return std::optional<Paths>();  // 1: cancelled; anything else: the picker failed to show
    }
    Paths paths;
    std::size_t start = 0;
    const std::string& out = result->out;
    while (start < out.size()) {
        // find gives npos when no newline follows, and min turns that into the end of the text.
        // For "/a\n/b\n" the pieces are 0 to 2 and 3 to 5; start then becomes 6, the size, and the
        // loop ends.
        const std::size_t end = std::min(out.find('\n', start), out.size());
        if (end > start) {
            paths.emplace_back(out.substr(start, end - start));
        }
        start = end + 1;
    }
    // A successful exit that printed no path is treated as a cancel, so a caller that gets a list
    // gets at least one path.
    if (paths.empty()) {
        return std::optional<Paths>();
    }
    return std::optional<Paths>(std::move(paths));
}

std::unique_ptr<AccessibilityBridge> accessibility_bridge(SDL_Window*, const PlatformWindow&,
                                                          PlatformWindowEvents&, Clock&) {
    return nullptr;
}

}  // namespace ui::sdl_os
