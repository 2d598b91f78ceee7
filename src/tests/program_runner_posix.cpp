/*
 * Starts a program with fork and execve, waits for it and gathers its exit status and output.
 * Everything that allocates, such as the argument and environment arrays, is prepared before the
 * fork, and the child then only rearranges descriptors, sets limits and drops root. Output comes
 * back either through a scratch file read after the exit or through a pipe drained by a thread
 * during the run.
 */
#include "src/tests/program_runner.hpp"

#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <thread>

extern char** environ;

namespace kavrel::testing {

namespace {

constexpr uid_t kOrdinaryUser = 65534;

// The first is a prefix match, so any name beginning with KAVREL_ is dropped; the "=" in the
// second limits it to TMPDIR itself.
bool is_program_variable(std::string_view entry) {
    return entry.starts_with("KAVREL_") || entry.starts_with("TMPDIR=");
}

// Inherited variables that the test also sets are left out, so no name appears twice. The test's
// own are added past the filter, so it can still set TMPDIR or a KAVREL_ variable.
std::vector<std::string> environment_for(const RunOptions& options) {
    std::vector<std::string> variables;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string_view text = *entry;
        const std::string name(text.substr(0, text.find('=')));
        if (!is_program_variable(text) && !options.environment.contains(name)) {
            variables.emplace_back(text);
        }
    }
    for (const auto& [name, value] : options.environment) {
        variables.push_back(name + "=" + value);
    }
    return variables;
}

// The result points into `texts`, which must stay alive and unchanged until execve; the closing
// null is how execve finds the end.
std::vector<char*> pointers(std::vector<std::string>& texts) {
    std::vector<char*> result;
    for (std::string& text : texts) {
        result.push_back(text.data());
    }
    result.push_back(nullptr);
    return result;
}

}  // namespace

bool runs_as_other_user() {
    return ::geteuid() == 0;
}

RunResult run_program(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                      const RunOptions& options) {
    std::random_device random;
    const auto out_file =
        std::filesystem::temp_directory_path() / ("kavrel-run-" + std::to_string(random()) + ".out");
    int out = -1;
    int pipe_end = -1;  // what this process reads, for Output::Pipe
    // O_CLOEXEC closes the original descriptors at execve, while the dup2 copies stay open.
    // Without it the program would hold the pipe's reading end as well.
    if (options.output == Output::Pipe) {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0) {
            return {};
        }
        pipe_end = ends[0];
        out = ends[1];
    } else {
        // Opened here, before the child changes user, so that user needs no right to create the
        // file. Output::None makes it too and removes it unread.
        out = ::open(out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    }
    if (out < 0) {
        return {};
    }
    const Output output = options.output;
    std::vector<std::string> argument_texts = {program.string()};
    argument_texts.insert(argument_texts.end(), arguments.begin(), arguments.end());
    std::vector<std::string> environment_texts = environment_for(options);
    auto argv = pointers(argument_texts);
    auto envp = pointers(environment_texts);

    const pid_t child = ::fork();
    if (child == 0) {
        // Only async-signal-safe calls from here on.
        if (output == Output::None) {
            // Open but not writable: closed, they would be the numbers of the next files opened.
            const int nowhere = ::open("/dev/null", O_RDONLY);
            ::dup2(nowhere, STDIN_FILENO);
            ::dup2(nowhere, STDOUT_FILENO);
            ::dup2(nowhere, STDERR_FILENO);
        } else {
            const int null = ::open("/dev/null", O_RDONLY);
            ::dup2(null, STDIN_FILENO);
            ::dup2(out, STDOUT_FILENO);
            // With Output::File, standard error is left as inherited from this process.
            if (output == Output::Pipe) {
                ::dup2(out, STDERR_FILENO);
            }
        }
        // Passing the size limit raises SIGXFSZ, whose default action dumps core; the zero core
        // limit keeps that file from being written.
        if (options.file_size_limit) {
            const rlimit size{*options.file_size_limit, *options.file_size_limit};
            ::setrlimit(RLIMIT_FSIZE, &size);
            const rlimit no_core{0, 0};
            ::setrlimit(RLIMIT_CORE, &no_core);
        }
        // Groups and gid go first, because after setuid the process no longer has the right to
        // change them. If a step fails the child exits with 127 instead of running the program as
        // root.
        if (runs_as_other_user() &&
            (::setgroups(0, nullptr) != 0 || ::setgid(kOrdinaryUser) != 0 || ::setuid(kOrdinaryUser) != 0)) {
            ::_exit(127);
        }
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(out);
    RunResult result;
    // The pipe is read while the program runs, so a full pipe never holds it up; it ends once every
    // process that holds its other end has closed it.
    std::thread reader;
    if (pipe_end >= 0) {
        reader = std::thread([&] {
            char buffer[4096];
            ssize_t got = 0;
            // read gives 0 once the last writer has closed its end; a call interrupted by a signal
            // is repeated.
            while ((got = ::read(pipe_end, buffer, sizeof buffer)) > 0 || (got < 0 && errno == EINTR)) {
                if (got > 0) {
                    result.out.append(buffer, static_cast<std::size_t>(got));
                }
            }
        });
    }
    int status = 0;
    // A failed fork or a child ended by a signal leaves the status at -1, while a failed execve
    // shows as 127.
    if (child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status)) {
        result.status = WEXITSTATUS(status);
    }
    // Joined before `result` is used again, since the thread appends to result.out.
    if (reader.joinable()) {
        reader.join();
        ::close(pipe_end);
    }
    std::error_code ignored;
    if (output != Output::Pipe) {
        if (output == Output::File) {
            std::ifstream in(out_file, std::ios::binary);
            result.out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        std::filesystem::remove(out_file, ignored);
    }
    return result;
}

}  // namespace kavrel::testing
