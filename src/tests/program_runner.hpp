#pragma once

// Runs a built program the way a user would: its own process, arguments as given, an environment
// made from this one without the program's variables plus the test's, standard output into a file.
// Under root the program runs as an ordinary user (uid and gid 65534), because the host system
// counts root as an administrator and the tests need a user who is not one.

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kavrel::testing {

struct RunResult {
    int status = -1;  // the exit status; -1 when the program did not exit normally
    std::string out;  // everything it wrote to standard output
};

// What the program's standard output and standard error are.
enum class Output {
    File,  // standard output into a file (read back as RunResult::out), standard error this one's
    Pipe,  // both into one pipe that this process reads as the program writes
    None,  // no standard handles at all, as for a program started by a double-click (Windows; on the
           // host, descriptors open for reading only); RunResult::out stays empty
};

struct RunOptions {
    std::map<std::string, std::string> environment;  // added to (or replacing) the inherited variables
    std::optional<unsigned long> file_size_limit;    // bytes any one file written may reach
    Output output = Output::File;
    // Windows: started with the limited twin of this process's elevated token, as an ordinary
    // process of an administrator runs (under Wine every process is elevated otherwise). Nothing
    // when this process isn't elevated, and nothing on the host.
    bool unelevated = false;
};

RunResult run_program(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                      const RunOptions& options);

// Whether the programs run here as another user than the tests (see above); folders they write to
// must then be open to everyone.
bool runs_as_other_user();

// The program at `built` where the programs run here can start and read it: the file itself when they
// run as this user, else a copy in a scratch folder open to everyone, made once per test process. The
// build folder may lie where that user cannot enter (a checkout in root's home folder).
std::filesystem::path reachable_program(const std::filesystem::path& built);

// Polls `done` until it holds or the deadline passes, checking often; for outcomes of processes
// that were not waited for. The deadline is only reached by a failure: it is long enough for a
// detached copy of a sanitizer build to start, read its whole file and finish on a busy two-core
// machine.
bool eventually(const std::function<bool()>& done, std::chrono::seconds deadline = std::chrono::seconds(120));

}  // namespace kavrel::testing
