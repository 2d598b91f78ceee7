#include "src/tests/program_runner.hpp"

#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <random>

extern char** environ;

namespace kavrel::testing {

namespace {

constexpr uid_t kOrdinaryUser = 65534;

bool is_program_variable(std::string_view entry) {
    return entry.starts_with("KAVREL_") || entry.starts_with("TMPDIR=");
}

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
    const int out = ::open(out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (out < 0) {
        return {};
    }
    std::vector<std::string> argument_texts = {program.string()};
    argument_texts.insert(argument_texts.end(), arguments.begin(), arguments.end());
    std::vector<std::string> environment_texts = environment_for(options);
    auto argv = pointers(argument_texts);
    auto envp = pointers(environment_texts);

    const pid_t child = ::fork();
    if (child == 0) {
        // Only async-signal-safe calls from here on.
        const int null = ::open("/dev/null", O_RDONLY);
        ::dup2(null, STDIN_FILENO);
        ::dup2(out, STDOUT_FILENO);
        if (options.file_size_limit) {
            const rlimit size{*options.file_size_limit, *options.file_size_limit};
            ::setrlimit(RLIMIT_FSIZE, &size);
            const rlimit no_core{0, 0};
            ::setrlimit(RLIMIT_CORE, &no_core);
        }
        if (runs_as_other_user() &&
            (::setgroups(0, nullptr) != 0 || ::setgid(kOrdinaryUser) != 0 || ::setuid(kOrdinaryUser) != 0)) {
            ::_exit(127);
        }
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(out);
    RunResult result;
    int status = 0;
    if (child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status)) {
        result.status = WEXITSTATUS(status);
    }
    std::ifstream in(out_file, std::ios::binary);
    result.out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    std::error_code ignored;
    std::filesystem::remove(out_file, ignored);
    return result;
}

}  // namespace kavrel::testing
