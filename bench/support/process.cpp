/*
 * Spawns a child process, sends its standard output to a pipe, to /dev/null or to wherever the
 * parent's goes, and reaps it with wait4, which also yields the child's resource usage. When
 * capturing, the pipe is read to its end before the wait: a child that writes more than the pipe
 * holds would otherwise block on the full pipe while the parent waits for it. `args` must hold at
 * least the program's name.
 */
#include "bench/support/process.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

extern char** environ;

namespace kavrel::bench {

std::expected<ProgramRun, std::string> run_program(const std::vector<std::string>& args, Output output) {
    using Clock = std::chrono::steady_clock;
    const bool capture = output == Output::Capture;
    int pipe_ends[2] = {-1, -1};
    if (capture && pipe(pipe_ends) != 0) {
        return std::unexpected("pipe: " + std::string(std::strerror(errno)));
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (capture) {
        posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, pipe_ends[0]);
    } else if (output == Output::Discard) {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    }
    std::vector<char*> argv;
    for (const std::string& arg : args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);

    ProgramRun run;
    const auto start = Clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (capture) {
        // The parent's copy of the write end has to go before the read loop: while it is open,
        // read never sees end of file.
        close(pipe_ends[1]);
    }
    // posix_spawnp returns its error number, so the message is made from `spawned` and not from
    // errno.
    if (spawned != 0) {
        if (capture) {
            close(pipe_ends[0]);
        }
        return std::unexpected("can't start " + args[0] + ": " + std::strerror(spawned));
    }
    if (capture) {
        char buffer[4096];
        ssize_t got = 0;
        while ((got = read(pipe_ends[0], buffer, sizeof buffer)) > 0) {
            run.output.append(buffer, static_cast<std::size_t>(got));
        }
        close(pipe_ends[0]);
    }
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) {
        return std::unexpected("wait4: " + std::string(std::strerror(errno)));
    }
    run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    run.peak_bytes = static_cast<double>(usage.ru_maxrss) * 1024.0;  // Linux reports KiB
    // A child killed by a signal fails the first test; the exit status means something only after
    // WIFEXITED holds.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return std::unexpected(args[0] + " failed");
    }
    return run;
}

}  // namespace kavrel::bench
