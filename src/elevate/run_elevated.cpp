/*
 * Runs an install or uninstall in an elevated child and turns its report into one outcome. The
 * calling thread prepares the report file and the arguments, then starts a second thread that
 * makes the elevation call. Meanwhile it polls the report, so `handler` runs on the calling
 * thread. The result of the call comes back through `ChildWait`, and after the join a final read
 * collects the remaining lines, the last of which decides between success and failure. The
 * bundle's digest must have been recorded beforehand, or the run stops before a file is made.
 */
#include "src/elevate/run_elevated.hpp"

#include <condition_variable>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include "kavrel-bundle/src/core/install_error.hpp"
#include "kavrel-bundle/src/core/paths.hpp"
#include "kavrel-bundle/src/fsops/fsops.hpp"
#include "src/elevate/own_bundle.hpp"
#include "src/elevate/report_file.hpp"
#include "src/process/process.hpp"

namespace kavrel {

namespace {

constexpr std::string_view kUnfinished = "the administrator part stopped without finishing";

bool is_white_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// What the waiting thread leaves behind for the calling thread.
struct ChildWait {
    // Guards `finished`, `crashed` and `result`, which the waiting thread writes together.
    std::mutex mutex;
    std::condition_variable ended;
    bool finished = false;
    bool crashed = false;
    // Empty when the call threw; otherwise what it returned, a number or an error.
    std::optional<std::expected<std::uint32_t, bundle::SystemError>> result;
};

void wait_for_child(ChildWait& wait, const bundle::SystemInterface& system,
                    const std::filesystem::path& program, const std::vector<std::string>& arguments) {
    // Filled without the mutex held: the call can last as long as the child runs, and holding the
    // lock would stop the polling.
    std::optional<std::expected<std::uint32_t, bundle::SystemError>> result;
    bool crashed = false;
    try {
        result = system.run_elevated(program, arguments);
    } catch (...) {
        // Nothing may escape a thread; a call that stops this way is the "crashed" outcome.
        crashed = true;
    }
    const std::lock_guard lock(wait.mutex);
    wait.result = std::move(result);
    wait.crashed = crashed;
    // Set under the lock, so the calling thread can't test it, find it false and then miss the
    // notification.
    wait.finished = true;
    wait.ended.notify_all();
}

// Deletes the report file however the run ends; a failure to delete is not reported.
class ReportRemoval {
  public:
    explicit ReportRemoval(std::filesystem::path path) : path_(std::move(path)) {}
    ~ReportRemoval() { (void)bundle::fsops::remove_file(path_); }
    // A copy would delete the file at its own end, while the original is still guarding it.
    ReportRemoval(const ReportRemoval&) = delete;
    ReportRemoval& operator=(const ReportRemoval&) = delete;

  private:
    std::filesystem::path path_;
};

}  // namespace

std::vector<std::string> elevated_child_arguments(const ElevatedRequest& request,
                                                  const bundle::Sha256Digest& digest,
                                                  const std::filesystem::path& report) {
    std::vector<std::string> arguments = {"--elevated", request.is_install() ? "install" : "uninstall",
                                          "--dir", bundle::path_to_utf8(request.folder())};
    if (const auto* install = std::get_if<ElevatedRequest::Install>(&request.value())) {
        // The start menu is opted out of, the other two are opted into: with `start_menu` and
        // `desktop` false and `update` true, the flags are "--no-start-menu --update".
        if (!install->start_menu) {
            arguments.emplace_back("--no-start-menu");
        }
        if (install->desktop) {
            arguments.emplace_back("--desktop");
        }
        if (install->update) {
            arguments.emplace_back("--update");
        }
    }
    arguments.emplace_back("--digest");
    arguments.push_back(digest_to_hex(digest));
    arguments.emplace_back("--report");
    arguments.push_back(bundle::path_to_utf8(report));
    return arguments;
}

ElevatedOutcome outcome_of_last_line(std::string_view last_line) {
    // The text is optional: "done" succeeds with an empty string, and "done  /opt/x" with
    // "/opt/x".
    if (last_line.starts_with("done")) {
        std::string_view text = last_line.substr(4);
        while (!text.empty() && is_white_space(text.front())) {
            text.remove_prefix(1);
        }
        return std::string(text);
    }
    if (last_line.starts_with("error ")) {
        return std::unexpected(std::string(last_line.substr(6)));
    }
    // Reached when the last line is still a progress line, or when no complete line came at all
    // and the text is empty.
    return std::unexpected(std::string(kUnfinished));
}

ElevatedOutcome run_elevated_with_report(const bundle::SystemInterface& system,
                                         const ElevatedRequest& request, const ReportLineHandler& handler,
                                         const ProgramLookup& own_program) {
    // The child's grammar takes only a full path: with any other folder it would start as an ordinary
    // program that never reports, and its parent would wait for ever.
    if (!is_absolute_argument(bundle::path_to_utf8(request.folder()))) {
        return std::unexpected(
            bundle::InstallError(bundle::InstallError::Folder{"the folder must be a full path"}).message());
    }
    const auto digest = own_bundle_digest();
    if (!digest) {
        return std::unexpected(std::string("this program carries no bundle"));
    }
    const auto temp = system.temp_dir();
    if (!temp) {
        return std::unexpected(temp.error().display());
    }
    (void)bundle::fsops::create_directories(*temp);
    // When the folder could not be made, creating the file in it fails, and that is the error the
    // caller sees.
    const auto report =
        create_report_file(*temp, bundle::fsops::current_process_id(), nanoseconds_since_1970());
    if (!report) {
        return std::unexpected(report.error().display());
    }
    // Placed before the wait so that it is destroyed after it: every return below deletes the
    // file, and none does so before the last read.
    const ReportRemoval removal(*report);

    const auto program = own_program();
    if (!program) {
        return std::unexpected(program.error().display());
    }
    const std::vector<std::string> arguments = elevated_child_arguments(request, *digest, *report);

    // The thread works on references to `wait`, `program` and `arguments`, so they must be
    // declared outside the block that joins it.
    ChildWait wait;
    ReportReader reader{.path = *report, .offset = 0, .last_line = {}};
    {
        // A jthread joins in its destructor, so a handler that throws can't leave the thread
        // running on locals that are gone.
        std::jthread waiter;
        try {
            waiter = std::jthread([&] { wait_for_child(wait, system, *program, arguments); });
        } catch (const std::system_error& error) {
            // No thread started, so no child did either; `removal` deletes the empty report.
            return std::unexpected(error.code().message());
        }
        std::unique_lock lock(wait.mutex);
        while (!wait.finished) {
            // Reading and the handler go on without the lock, so the waiting thread can store its
            // result in the meantime.
            lock.unlock();
            read_report(reader, handler);
            lock.lock();
            // The condition is tested before sleeping, so a child that ended during the read ends
            // the loop at once instead of after a full interval.
            wait.ended.wait_for(lock, kReportPollInterval, [&] { return wait.finished; });
        }
    }  // joins the waiting thread
    // Picks up lines written between the last poll and the child's end; without it a closing
    // "done" could be missed and a completed run reported as unfinished.
    read_report(reader, handler);

    // The thread has been joined, so the fields can be read without the lock. The test for an
    // empty result must come before the dereference below.
    if (wait.crashed || !wait.result) {
        return std::unexpected(std::string("crashed"));
    }
    if (!*wait.result) {
        const bundle::SystemError& error = wait.result->error();
        if (error.kind() == bundle::SystemError::Kind::PermissionDenied) {
            return std::unexpected(std::string(
                request.is_install() ? "Installing for everyone needs an administrator's permission."
                                     : "Uninstalling needs an administrator's permission."));
        }
        return std::unexpected(error.display());
    }
    // The number the call returned is not consulted: a child that ended without a closing "done"
    // or "error" line counts as unfinished, whatever that number was.
    return outcome_of_last_line(reader.last_line);
}

}  // namespace kavrel
