/*
 * Runs the parent's side of an elevation against a FakeSystem whose `elevation` function stands in
 * for the administrator's child. A typical child finds the report path in its arguments, opens the
 * file with ReportWriter and appends lines. The runner hands those lines to the fixture's handler
 * and derives the outcome from the last one. Other tests make the start fail, throw in the waiting
 * thread or take away the temporary folder, and check the message and that no report file stays
 * behind.
 */
#include "src/elevate/run_elevated.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <thread>

#include "src/elevate/report_file.hpp"
#include "src/tests/fake_system.hpp"
#include "src/tests/recorded_digest.hpp"
#include "src/tests/scratch_folder.hpp"

namespace kavrel {
namespace {

using testing::FakeSystem;
using testing::ScratchFolder;

using Arguments = std::vector<std::string>;
using ElevationResult = std::expected<std::uint32_t, bundle::SystemError>;

// The digest start-up recorded, and how the child's arguments carry it.
const bundle::Sha256Digest kRecordedDigest = {0x00, 0x01, 0xAB, 0xFF};
// The four bytes given above take 8 digits, and the 28 bytes left at zero take the other 56, which
// makes the 64 digits of a full digest.
const std::string kRecordedHex = "0001abff" + std::string(56, '0');

std::filesystem::path report_argument(const Arguments& arguments) {
    const auto found = std::find(arguments.begin(), arguments.end(), "--report");
    // A missing --report, or one with no value after it, gives an empty path. The second check
    // keeps found + 1 from being read at the end of the list.
    return found == arguments.end() || found + 1 == arguments.end() ? std::filesystem::path()
                                                                    : std::filesystem::path(*(found + 1));
}

// An elevated child that appends `lines` (each already ended as it wants) and exits with `code`.
FakeSystem::Elevation child_writing(std::vector<std::string> lines, std::uint32_t code = 0) {
    // The lines move into the closure and are only read there, so one child can be started several
    // times and writes the same lines each time.
    return [lines = std::move(lines), code](const std::filesystem::path&, const Arguments& arguments) {
        auto writer = ReportWriter::open(report_argument(arguments));
        if (!writer) {
            // With the report refused nothing is written, so the parent sees no final line and the
            // run fails whatever this code is.
            return ElevationResult(2u);
        }
        for (const std::string& line : lines) {
            writer->write_line(line);
        }
        return ElevationResult(code);
    };
}

// Holds what one elevation needs and records what it hands back. `lines` is not cleared between
// runs, so a test that calls run() twice finds the lines of both.
class RunElevatedTest : public ::testing::Test {
  protected:
    // Members are built in the order of their declaration, so `scratch` has to stay above
    // `system`, which takes its path from it.
    RunElevatedTest() : system(scratch / "world") {}

    ElevatedOutcome run(const ElevatedRequest& request) {
        return run_elevated_with_report(system, request, [&](std::string_view line) {
            lines.emplace_back(line);
            // Handling a line on the waiting thread would fail here, and would also let `lines`
            // change on a thread other than the one that reads it.
            EXPECT_EQ(std::this_thread::get_id(), caller);
        });
    }

    bool report_files_left() const {
        const auto temp = system.temp_dir().value();
        // The order matters: std::filesystem::is_empty throws for a folder that doesn't exist, and
        // a missing folder means that no report is left.
        return std::filesystem::exists(temp) && !std::filesystem::is_empty(temp);
    }

    testing::RecordedDigest digest{kRecordedDigest};
    ScratchFolder scratch;
    FakeSystem system;
    std::vector<std::string> lines;
    // Taken while the fixture is built, on the same thread that later runs the test body and calls
    // run().
    std::thread::id caller = std::this_thread::get_id();
    ElevatedRequest install = ElevatedRequest::Install{.folder = testing::kFullAppFolder};
};

TEST(ElevatedChildArguments, FollowTheChildsGrammar) {
    EXPECT_EQ(elevated_child_arguments(ElevatedRequest::Install{.folder = "/apps/My App"}, kRecordedDigest,
                                       "/tmp/r.txt"),
              (Arguments{"--elevated", "install", "--dir", "/apps/My App", "--digest", kRecordedHex,
                         "--report", "/tmp/r.txt"}));
    // The start menu is on by default, so its flag appears when the value is false, while
    // --desktop and --update appear when theirs is true. The first request, with defaults
    // throughout, therefore carries no flag.
    EXPECT_EQ(
        elevated_child_arguments(
            ElevatedRequest::Install{.folder = "/a", .start_menu = false, .desktop = true, .update = true},
            kRecordedDigest, "/r"),
        (Arguments{"--elevated", "install", "--dir", "/a", "--no-start-menu", "--desktop", "--update",
                   "--digest", kRecordedHex, "--report", "/r"}));
    EXPECT_EQ(
        elevated_child_arguments(ElevatedRequest::Uninstall{"/a"}, kRecordedDigest, "/r"),
        (Arguments{"--elevated", "uninstall", "--dir", "/a", "--digest", kRecordedHex, "--report", "/r"}));
}

TEST(OutcomeOfLastLine, Table) {
    struct Case {
        const char* last_line;
        ElevatedOutcome expected;
    };
    // "done" needs no separator: what follows it is the text, less its leading blanks, so "donex"
    // gives "x". "error" needs its space: "error " is a failure with an empty message, while
    // "error" alone counts as no final line.
    const Case cases[] = {
        {"done", ""},
        {"done /apps/Notes/Notes.exe", "/apps/Notes/Notes.exe"},
        {"done   \t/apps/x", "/apps/x"},
        {"donex", "x"},
        {"error ", std::unexpected(std::string(""))},
        {"error the folder can't be used: x", std::unexpected(std::string("the folder can't be used: x"))},
        {"error", std::unexpected(std::string("the administrator part stopped without finishing"))},
        {"progress 1.000 Finishing up",
         std::unexpected(std::string("the administrator part stopped without finishing"))},
        {"", std::unexpected(std::string("the administrator part stopped without finishing"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.last_line);
        EXPECT_EQ(outcome_of_last_line(c.last_line), c.expected);
    }
}

TEST_F(RunElevatedTest, HandsEveryLineOnTheCallingThreadAndTheLastOneDecides) {
    Arguments seen;
    system.elevation = [&](const std::filesystem::path& program, const Arguments& arguments) {
        // Written while the fake child runs and read only after run() has returned, by which time
        // the child has ended.
        seen = arguments;
        EXPECT_FALSE(program.empty());
        return child_writing({"progress 0.000 Getting ready", "progress 0.850 Copying files",
                              "done /apps/Notes/N.exe"})(program, arguments);
    };
    EXPECT_EQ(run(install), ElevatedOutcome("/apps/Notes/N.exe"));
    EXPECT_EQ(lines, (std::vector<std::string>{"progress 0.000 Getting ready", "progress 0.850 Copying files",
                                               "done /apps/Notes/N.exe"}));
    // Install with default flags gives four pairs: --elevated and the word, --dir and the folder,
    // --digest and its text at index 5, --report and the path at index 7. Stopping on another size
    // keeps those two reads in range.
    ASSERT_EQ(seen.size(), 8u);
    EXPECT_EQ(seen[5], kRecordedHex);
    const std::filesystem::path report = seen[7];
    EXPECT_EQ(report.parent_path(), system.temp_dir().value());
    EXPECT_TRUE(report.filename().string().starts_with("kavrel-report-"));
    EXPECT_FALSE(std::filesystem::exists(report));
}

TEST_F(RunElevatedTest, AChildThatStopsWithoutAFinalLineFails) {
    // Exit code 0 doesn't make up for the missing "done": the last line is still a progress line,
    // and that decides.
    system.elevation = child_writing({"progress 0.500 Copying files"}, 0);
    EXPECT_EQ(run(install),
              ElevatedOutcome(std::unexpected("the administrator part stopped without finishing")));
    EXPECT_EQ(lines, std::vector<std::string>{"progress 0.500 Copying files"});
    EXPECT_FALSE(report_files_left());
}

TEST_F(RunElevatedTest, TheExitCodeIsNotLookedAt) {
    // Both pairs contradict themselves on purpose: an "error" line with code 0 is a failure, and a
    // "done" line with code 3 is a success with empty text.
    system.elevation = child_writing({"error C:\\x is in use."}, 0);
    EXPECT_EQ(run(install), ElevatedOutcome(std::unexpected("C:\\x is in use.")));
    system.elevation = child_writing({"done"}, 3);
    EXPECT_EQ(run(ElevatedRequest::Uninstall{testing::kFullAppFolder}), ElevatedOutcome(""));
}

TEST_F(RunElevatedTest, ADeclinedPromptNamesThePermissionNeeded) {
    // Fails before any child has run, so no line arrives. The runner puts its own sentence, chosen
    // by the kind of request, in place of the system's text for PermissionDenied.
    system.elevation = [](const std::filesystem::path&, const Arguments&) {
        return ElevationResult(
            std::unexpected(bundle::SystemError::of_kind(bundle::SystemError::Kind::PermissionDenied)));
    };
    EXPECT_EQ(
        run(install),
        ElevatedOutcome(std::unexpected("Installing for everyone needs an administrator's permission.")));
    EXPECT_EQ(run(ElevatedRequest::Uninstall{testing::kFullAppFolder}),
              ElevatedOutcome(std::unexpected("Uninstalling needs an administrator's permission.")));
    EXPECT_FALSE(report_files_left());
}

TEST_F(RunElevatedTest, AnotherStartErrorGivesItsText) {
    system.elevation = [](const std::filesystem::path&, const Arguments&) {
        return ElevationResult(std::unexpected(bundle::SystemError::with_message(
            bundle::SystemError::Kind::Other, "the elevated program didn't start")));
    };
    // Only the text given to with_message comes back, without an "(os error ...)" part, since this
    // error has no system code.
    EXPECT_EQ(run(install), ElevatedOutcome(std::unexpected("the elevated program didn't start")));
}

TEST_F(RunElevatedTest, AnExceptionInTheWaitingThreadIsTheCrashedOutcome) {
    system.elevation = [](const std::filesystem::path&, const Arguments&) -> ElevationResult {
        // An exception that leaves a thread's function ends the whole process through
        // std::terminate, so it has to be caught on the waiting thread. Its own text, "broken",
        // does not reach the outcome.
        throw std::runtime_error("broken");
    };
    EXPECT_EQ(run(install), ElevatedOutcome(std::unexpected("crashed")));
    EXPECT_FALSE(report_files_left());
}

TEST_F(RunElevatedTest, ATemporaryFolderThatCantBeMadeFailsWithTheSystemsText) {
    // `system` has its root at this path, and no folder can be made below a plain file.
    testing::write_text(scratch / "world", "a file where the folders would be");
    const auto outcome = run(install);
    // Has to stop the test on success, since error() may not be called on an expected that holds a
    // value.
    ASSERT_FALSE(outcome);
    // Code and wording differ between platforms, so only the part common to them is looked for.
    EXPECT_NE(outcome.error().find("(os error"), std::string::npos) << outcome.error();
}

// Where the system can't tell its temporary folder there is nowhere safe for the report: nothing
// starts, and the request fails with the system's text.
TEST_F(RunElevatedTest, ATemporaryFolderTheSystemCantTellFailsWithItsText) {
    bool started = false;
    system.elevation = [&](const std::filesystem::path& program, const Arguments& arguments) {
        started = true;
        return child_writing({"done"})(program, arguments);
    };
    system.temp_dir_error =
        bundle::SystemError::from_code(bundle::SystemError::Kind::Other, 1460,
                                       "This operation returned because the timeout period expired.");
    // Unlike a declined prompt, this failure reads the same for both kinds of request. The code
    // 1460 is appended to the message in brackets.
    for (const ElevatedRequest& request :
         {install, ElevatedRequest(ElevatedRequest::Uninstall{testing::kFullAppFolder})}) {
        EXPECT_EQ(run(request),
                  ElevatedOutcome(std::unexpected(
                      "This operation returned because the timeout period expired. (os error 1460)")));
    }
    // The flag is needed because the outcome alone can't show whether a child was started before
    // the failure.
    EXPECT_FALSE(started);
    EXPECT_TRUE(lines.empty());
}

TEST_F(RunElevatedTest, TwoCallsUseDifferentReportFiles) {
    std::vector<std::filesystem::path> reports;
    system.elevation = [&](const std::filesystem::path& program, const Arguments& arguments) {
        // Copied out during the run, because the report file is deleted before run() returns.
        reports.push_back(report_argument(arguments));
        return child_writing({"done"})(program, arguments);
    };
    EXPECT_TRUE(run(install));
    EXPECT_TRUE(run(install));
    ASSERT_EQ(reports.size(), 2u);
    // The first file is gone by the second call, so a name already in use is not what keeps the
    // two paths apart.
    EXPECT_NE(reports[0], reports[1]);
}

}  // namespace
}  // namespace kavrel
