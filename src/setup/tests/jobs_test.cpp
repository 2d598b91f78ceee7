// The jobs' own work, away from the window: the four sources of progress messages and what the
// runners do around the elevated child, with a double of the system whose child is a function.

#include "src/setup/jobs.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "kavrel-bundle/src/engine/app_data.hpp"
#include "src/elevate/report_file.hpp"
#include "src/tests/fake_system.hpp"
#include "src/tests/recorded_digest.hpp"
#include "src/tests/scratch_folder.hpp"

namespace kavrel::setup {
namespace {

namespace fs = std::filesystem;
using testing::FakeSystem;
using testing::ScratchFolder;
using testing::write_text;
using Arguments = std::vector<std::string>;
using ElevationResult = std::expected<std::uint32_t, bundle::SystemError>;

// Takes what is queued without waiting for more, so it works while the sender is still alive. Call
// it after the work has run: messages sent later stay in the channel for the next call.
std::vector<Progress> drain(ui::Receiver<Progress>& receiver) {
    std::vector<Progress> messages;
    while (auto message = receiver.try_recv()) {
        messages.push_back(*message);
    }
    return messages;
}

// The value that follows an option, or an empty string when the option is absent or is the last
// argument, so the end of the list is never dereferenced.
std::string argument_after(const Arguments& arguments, std::string_view option) {
    const auto found = std::find(arguments.begin(), arguments.end(), option);
    return found == arguments.end() || found + 1 == arguments.end() ? std::string() : *(found + 1);
}

// An elevated child that writes `lines` to its report file, runs `effect` and exits with `code`.
FakeSystem::Elevation child_writing(std::vector<std::string> lines, std::function<void()> effect = {},
                                    std::uint32_t code = 0) {
    // The closure owns its lines and effect and changes neither, so one child can be copied into
    // the fake system and started more than once.
    return [lines = std::move(lines), effect = std::move(effect), code](const fs::path&,
                                                                        const Arguments& arguments) {
        // The report path comes from the arguments the job passed, so the child writes where the
        // parent reads. When it can't be opened the child exits with 2, without running the
        // effect.
        auto writer = ReportWriter::open(fs::path(argument_after(arguments, "--report")));
        if (!writer) {
            return ElevationResult(2u);
        }
        if (effect) {
            // The effect comes before the lines, so the folder has already changed by the time
            // "done" is written.
            effect();
        }
        for (const std::string& line : lines) {
            writer->write_line(line);
        }
        return ElevationResult(code);
    };
}

TEST(ProgressSources, DirectJobsSendWhatTheEngineReports) {
    auto [sender, receiver] = ui::channel<Progress>();
    send_progress(sender)(0.05f, bundle::Step::CopyingFiles);
    send_progress(sender)(1.0f, bundle::Step::FinishingUp);
    send_uninstall_progress(sender)(0.2f);
    // The install messages carry the step's number (1 for copying, 3 for finishing up); the
    // uninstall callback gets only a fraction, so its message has kNoStep.
    EXPECT_EQ(drain(receiver), (std::vector<Progress>{{0.05f, 1}, {1.0f, 3}, {0.2f, kNoStep}}));
}

TEST(ProgressSources, ReportLinesTable) {
    struct Case {
        const char* line;
        std::optional<Progress> install;    // what forward_report_line sends
        std::optional<Progress> uninstall;  // what forward_uninstall_report_line sends
    };
    // The install column keeps the parsed fraction and a named step. The uninstall column scales
    // the fraction by 0.95 and drops the step: 0.420 becomes 0.399, and a finished child stops at
    // 0.95. A line that isn't usable progress sends nothing in either column.
    const Case cases[] = {
        {"progress 0.420", Progress{0.42f, kNoStep}, Progress{0.42f * 0.95f, kNoStep}},
        {"progress 0.050 Copying files", Progress{0.05f, 1}, Progress{0.05f * 0.95f, kNoStep}},
        {"progress 1.000 Finishing up", Progress{1.0f, 3}, Progress{0.95f, kNoStep}},
        {"progress 1.000", Progress{1.0f, kNoStep}, Progress{0.95f, kNoStep}},
        {"progress 0.900 Adding shortcuts", Progress{0.9f, 2}, Progress{0.9f * 0.95f, kNoStep}},
        {"progress abc", std::nullopt, std::nullopt},  // the number doesn't parse
        {"progress nan", std::nullopt, std::nullopt},  // nothing that isn't finite reaches the window
        {"progress inf", std::nullopt, std::nullopt},
        {"progress 1e999", std::nullopt, std::nullopt},
        {"progress ", std::nullopt, std::nullopt},
        {"progres 0.5", std::nullopt, std::nullopt},
        {"done /apps/Notes/notes.exe", std::nullopt, std::nullopt},
        {"error the folder can't be used", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        auto [sender, receiver] = ui::channel<Progress>();
        forward_report_line(sender)(c.line);
        // Both forwarders share one channel, so it is emptied between them; otherwise the install
        // message would be counted as an uninstall one.
        auto install = drain(receiver);
        forward_uninstall_report_line(sender)(c.line);
        auto uninstall = drain(receiver);
        ASSERT_EQ(install.size(), c.install ? 1u : 0u);
        ASSERT_EQ(uninstall.size(), c.uninstall ? 1u : 0u);
        // The rows fill both columns or neither, so testing the install column is enough for both
        // dereferences. A row with only one of them would need separate checks.
        if (c.install) {
            EXPECT_EQ(install.front(), *c.install);
            EXPECT_EQ(uninstall.front(), *c.uninstall);
            EXPECT_TRUE(std::isfinite(install.front().fraction));
        }
    }
}

TEST(ProgressSources, AMessageAfterTheWindowHasGoneIsDropped) {
    auto [sender, receiver] = ui::channel<Progress>();
    { auto gone = std::move(receiver); }
    // The inner block has destroyed the receiver by now. There is nothing to compare: the test
    // passes when both sends return without throwing or crashing.
    send_progress(sender)(0.5f, bundle::Step::CopyingFiles);  // no failure for the sender
    forward_report_line(sender)("progress 0.500");
}

// A fake machine with "Notes" installed: the file list that marks the folder as an installation, a
// "data" folder inside it and data in the roaming folder. Each test sets the child's behaviour in
// system->elevation before it calls run(), then looks at the outcome, the messages and what is
// left on disk.
class ElevatedUninstallJob : public ::testing::Test {
  protected:
    ElevatedUninstallJob() : system(std::make_shared<FakeSystem>(scratch / "world")) {
        bundle::Bundle made;
        made.manifest.id = "notes";
        made.manifest.name = "Notes";
        made.manifest.version = "1.0";
        made.manifest.exe = "notes.exe";
        // This entry stands for the folder in roaming_data, so the two must be changed together.
        made.manifest.data = {"roaming/Notes"};
        app_bundle = std::make_shared<const bundle::Bundle>(std::move(made));
        write_text(folder / ".kavrel" / "files", "notes.exe");
        write_text(folder / "data" / "settings.txt", "x");
        write_text(roaming_data / "notes.db", "x");
    }

    kavrel::testing::RecordedDigest digest;

    // Runs the job on the test's own thread and always through the elevated child. messages is
    // replaced on each run, so it holds only the latest run's progress.
    UninstallOutcome run(bool remove_data) {
        const UninstallJob job{
            .folder = folder,
            .bundle = app_bundle,
            .system = system,
            .elevate = true,
            .remove_data = remove_data,
            .own_program = [] { return std::expected<fs::path, bundle::SystemError>("/kavrel"); }};
        auto [sender, receiver] = ui::channel<Progress>();
        auto outcome = run_uninstall_job(job, sender);
        messages = drain(receiver);
        return outcome;
    }

    // What the real child does to the folder: the list and the files go, "data" stays.
    std::function<void()> removing_installation() {
        // Captures the fixture by pointer, so it must run while the test is alive. The constructor
        // never writes notes.exe; removing a file that isn't there is no error for fs::remove.
        return [this] {
            fs::remove_all(folder / ".kavrel");
            fs::remove(folder / "notes.exe");
        };
    }

    // scratch is declared first because system, folder and roaming_data are initialised from it,
    // and members are initialised in declaration order.
    ScratchFolder scratch;
    std::shared_ptr<FakeSystem> system;
    std::shared_ptr<const bundle::Bundle> app_bundle;
    fs::path folder = scratch / "world" / "programs" / "machine" / "Notes";
    fs::path roaming_data = scratch / "world" / "appdata" / "roaming" / "Notes";
    std::vector<Progress> messages;
};

TEST_F(ElevatedUninstallJob, ScalesTheChildsFractionsAndRemovesTheDataAfterItSucceeded) {
    // The three fractions arrive as 0, 0.19 and 0.95, and "done" adds no message of its own. The
    // effect deletes the file list, so the job can't rely on finding it after the child has ended.
    system->elevation = child_writing({"progress 0.000", "progress 0.200", "progress 1.000", "done"},
                                      removing_installation());
    EXPECT_TRUE(run(/*remove_data=*/true).has_value());
    EXPECT_EQ(messages, (std::vector<Progress>{{0.0f, kNoStep}, {0.2f * 0.95f, kNoStep}, {0.95f, kNoStep}}));
    // The folder was an installation when the job began, so its own "data" went too, although the
    // child had deleted the list that showed it by then.
    EXPECT_FALSE(fs::exists(folder / "data"));
    EXPECT_FALSE(fs::exists(roaming_data));
    EXPECT_FALSE(fs::exists(folder)) << "the child had to leave it while \"data\" was in it";
}

TEST_F(ElevatedUninstallJob, KeepsTheDataWhenNotAskedOrWhenTheChildFailed) {
    system->elevation = child_writing({"progress 1.000", "done"}, removing_installation());
    EXPECT_TRUE(run(/*remove_data=*/false).has_value());
    EXPECT_TRUE(fs::exists(folder / "data" / "settings.txt"));
    EXPECT_TRUE(fs::exists(roaming_data / "notes.db"));

    // This child exits with 0 as well, so the failure comes from its "error" line and not from the
    // exit code. The text has no full stop; the expected sentence has one.
    system->elevation = child_writing({"progress 0.200", "error C:\\Notes\\notes.exe is in use"});
    EXPECT_EQ(run(/*remove_data=*/true), std::unexpected(std::string("C:\\Notes\\notes.exe is in use.")));
    EXPECT_TRUE(fs::exists(folder / "data" / "settings.txt"));
    EXPECT_TRUE(fs::exists(roaming_data / "notes.db"));
}

TEST_F(ElevatedUninstallJob, FailuresOfTheElevationBecomeSentences) {
    struct Case {
        const char* name;
        FakeSystem::Elevation elevation;
        const char* error;
    };
    // The rows cover an elevation that is refused, a child that exits with 0 but never writes
    // "done" or "error", and a call that throws. The thrown value is an int, so a handler for
    // std::exception alone would not catch it.
    const Case cases[] = {
        {"declined",
         [](const fs::path&, const Arguments&) {
             return ElevationResult(
                 std::unexpected(bundle::SystemError::of_kind(bundle::SystemError::Kind::PermissionDenied)));
         },
         "Uninstalling needs an administrator's permission."},
        {"no last line", child_writing({"progress 0.500"}),
         "The administrator part stopped without finishing."},
        {"thrown", [](const fs::path&, const Arguments&) -> ElevationResult { throw 1; }, "Crashed."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        system->elevation = c.elevation;
        // The data removal is asked for in every row, so the surviving file shows that a failed
        // elevation stops it. That also lets the rows share one fixture.
        EXPECT_EQ(run(/*remove_data=*/true), std::unexpected(std::string(c.error)));
        EXPECT_TRUE(fs::exists(roaming_data / "notes.db"));
    }
}

TEST(ElevatedInstallJob, AsksTheChildForTheChoicesAndTakesItsTextAsTheProgram) {
    const kavrel::testing::RecordedDigest digest;
    ScratchFolder scratch;
    auto system = std::make_shared<FakeSystem>(scratch / "world");
    Arguments seen;
    // Records the arguments, then hands the same ones to a scripted child, which needs the
    // "--report" value among them. seen is captured by reference and must outlive the runs.
    system->elevation = [&](const fs::path& program, const Arguments& arguments) {
        seen = arguments;
        EXPECT_EQ(program, fs::path("/built/kavrel"));
        return child_writing({"progress 0.000 Getting ready", "progress 0.420",
                              "done /apps/Notes/notes.exe"})(program, arguments);
    };
    // An empty bundle and no program bytes are enough here, because the resulting path is taken
    // from the child's "done" line.
    const InstallJob job{
        .options = {.folder = testing::kFullAppFolder,
                    .per_machine = true,
                    .start_menu = false,
                    .desktop = true,
                    .update = false},
        .bundle = std::make_shared<const bundle::Bundle>(),
        .program = bundle::SharedBytes(),
        .system = system,
        .elevate = true,
        .own_program = [] { return std::expected<fs::path, bundle::SystemError>("/built/kavrel"); }};
    auto [sender, receiver] = ui::channel<Progress>();
    EXPECT_EQ(run_install_job(job, sender), InstallOutcome(fs::path("/apps/Notes/notes.exe")));
    // "Getting ready" is step 0, which differs from kNoStep, the value sent for the line without a
    // step name.
    EXPECT_EQ(drain(receiver), (std::vector<Progress>{{0.0f, 0}, {0.42f, kNoStep}}));
    // Stops the test before seen.begin() + 6 could run past the end. Only the first six arguments
    // are pinned, so others such as "--report" may follow. A start menu choice of false gives
    // "--no-start-menu", and a desktop choice of true gives "--desktop".
    ASSERT_GE(seen.size(), 6u);
    EXPECT_EQ((Arguments(seen.begin(), seen.begin() + 6)),
              (Arguments{"--elevated", "install", "--dir", testing::kFullAppFolder, "--no-start-menu",
                         "--desktop"}));
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "--update"), 0);

    // Success with an empty text: an empty program path.
    system->elevation = child_writing({"done"});
    // The job shares the system by pointer, so the same job object meets the child that was just
    // replaced.
    EXPECT_EQ(run_install_job(job, sender), InstallOutcome(fs::path()));
}

}  // namespace
}  // namespace kavrel::setup
