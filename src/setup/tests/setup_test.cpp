// The Setup's initial state and its two jobs, in-process on the headless platform against the
// host's world under a scratch root. Elevated jobs run the built program with the app's bundle
// appended as their child.

#include "src/setup/setup.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "kavrel-bundle/src/engine/install.hpp"
#include "src/elevate/report_lines.hpp"
#include "src/setup/tests/setup_fixture.hpp"

namespace kavrel::setup::testing {
namespace {

using bundle::Step;

// What the Setup shows while `install` reports: Working at the start, each report of the engine in
// order (through `round_trip` for an elevated child's report lines), then the outcome.
std::vector<Seen> install_sequence(const bundle::Bundle& app, float (*round_trip)(float) = nullptr) {
    // With no `round_trip` the fraction is used exactly as computed, which fits a job running in
    // this process. An elevated job's fractions arrive as text, so that caller passes
    // `through_report_line`.
    const auto shown = [&](float fraction) {
        return round_trip != nullptr ? round_trip(fraction) : fraction;
    };
    // Two entries look alike on purpose: the first is the state the click sets, the second the
    // engine's own report of 0 at step 0. A test that clears `seen` after the click must drop the
    // first one.
    std::vector<Seen> sequence = {{Screen::Working, 0.0f, 0}, {Screen::Working, shown(0.0f), 0}};
    // The total is the divisor below, so the bundle needs at least one byte of file data.
    std::uint64_t total = 0;
    for (const auto& file : app.files) {
        total += file.data.size();
    }
    std::uint64_t done = 0;
    for (const auto& file : app.files) {
        // The file's bytes are added before the entry is made, because the report follows the
        // copy. Files of 100 and 300 bytes give 0.05 + 0.8 * 0.25 = 0.25 and then 0.85, both at
        // step 1.
        done += file.data.size();
        sequence.push_back(
            {Screen::Working, shown(0.05f + 0.8f * static_cast<float>(done) / static_cast<float>(total)), 1});
    }
    // The reports after the copying don't depend on the files: 0.9 at step 2, then 0.95 and 1.0 at
    // step 3.
    sequence.push_back({Screen::Working, shown(0.9f), 2});
    sequence.push_back({Screen::Working, shown(0.95f), 3});
    sequence.push_back({Screen::Working, shown(1.0f), 3});
    // The outcome isn't a report line, so its 1.0 skips `shown`. The step stays at the last one
    // reported.
    sequence.push_back({Screen::Done, 1.0f, 3});
    return sequence;
}

// A fraction as it arrives through a report line: three decimals.
float through_report_line(float fraction) {
    // The step passed here is arbitrary, since only the fraction is read back. 0.1234 comes back
    // as 0.123. The result is dereferenced unchecked, so the line written must be one the parser
    // takes.
    return parse_progress_line(progress_line(fraction, Step::FinishingUp))->fraction;
}

TEST_F(SetupTest, TheTypeNameTheFrameworkRecords) {
    // `SetupState` is the name used in the tests; what gets recorded is the qualified name of the
    // type behind it, so renaming or moving that type fails here.
    EXPECT_EQ(ui::type_name<SetupState>(), "kavrel::setup::Setup");
}

TEST_F(SetupTest, InstallModeStartsFromTheManifestOrTheRegisteredInstallation) {
    // The state is built directly, without a window, so these checks cover what the constructor
    // alone sets up.
    const SetupState fresh(install_mode(), system);
    ASSERT_TRUE(fresh.options.has_value());
    EXPECT_EQ(*fresh.options, (bundle::InstallOptions{.folder = user_folder(),
                                                      .per_machine = false,
                                                      .start_menu = true,
                                                      .desktop = false,
                                                      .update = false}));
    EXPECT_FALSE(fresh.installed.has_value());
    EXPECT_EQ(fresh.error, "");
    EXPECT_FALSE(fresh.installed_exe.has_value());
    EXPECT_FALSE(fresh.task.has_value());
    EXPECT_EQ(fresh.progress, 0.0f);
    EXPECT_FALSE(fresh.remove_data);
    EXPECT_FALSE(fresh.folder_picked);
    EXPECT_EQ(fresh.screen, Screen::Ready);
    EXPECT_EQ(fresh.step, kNoStep);
    EXPECT_EQ(fresh.frame_style, (std::array<std::uint8_t, 4>{1, 0, 0, 0}));
    EXPECT_EQ(fresh.system, system);

    // The engine registers an installation in a folder that differs from the default one. If the
    // second state ignored the registry it would offer `user_folder()` again, and the last check
    // would fail.
    const bundle::InstallOptions earlier{.folder = root / "elsewhere" / "Notes", .per_machine = false};
    ASSERT_TRUE(bundle::install(*system, *app, program, earlier, nullptr).has_value());
    const SetupState again(install_mode(), system);
    ASSERT_TRUE(again.installed.has_value());
    EXPECT_EQ(again.installed->install_location, earlier.folder);
    EXPECT_EQ(again.options->folder, earlier.folder);
}

TEST_F(SetupTest, WithoutAProgramsFolderTheFolderIsTheAppsNameAndTheInstallRefusesIt) {
    // Both flags are cleared before `open`, because the folder is worked out when the state is
    // made. Opening still succeeds with the relative path "Notes"; the refusal comes only once the
    // install runs.
    system->user_programs = false;
    system->machine_programs = false;
    open(install_mode());
    EXPECT_EQ(state().options->folder, fs::path("Notes"));
    EXPECT_TRUE(state().options->start_menu);
    EXPECT_FALSE(state().options->per_machine);

    act([](SetupState& s, ui::Window& w, ui::Context<SetupState>& cx) { s.install_clicked(w, cx); });
    settle();
    EXPECT_EQ(state().screen, Screen::Failed);
    EXPECT_EQ(state().error, "The folder can't be used: the folder must be a full path.");
    // A failure leaves the bar where the last message put it.
    EXPECT_EQ(seen.back(), (Seen{Screen::Failed, 0.0f, 0}));
    EXPECT_FALSE(fs::exists(root / "Notes"));
}

TEST_F(SetupTest, OtherModesHaveNoOptionsAndReadNoRegistry) {
    const LaunchMode modes[] = {uninstall_mode(user_folder()), LaunchMode::Unusable{"broken"},
                                LaunchMode::Empty{}};
    for (const LaunchMode& mode : modes) {
        const SetupState other(mode, system);
        EXPECT_FALSE(other.options.has_value());
        EXPECT_FALSE(other.installed.has_value());
        EXPECT_EQ(other.screen, Screen::Ready);
    }
    // The count covers all three modes of the loop, so a registry read in just one of them would
    // show here.
    EXPECT_EQ(system->entries_read, 0);
    // Without a bundle there is no app to name, so the product's name stands in. The uninstaller
    // has a bundle and takes the name from it.
    EXPECT_EQ(SetupState(LaunchMode::Empty{}, system).app_name(), "Kavrel");
    EXPECT_EQ(SetupState(uninstall_mode(user_folder()), system).app_name(), "Notes");
}

TEST_F(SetupTest, AnInstallShowsEveryFractionOfTheEngineInOrderThenDone) {
    open(install_mode());
    act([](SetupState& s, ui::Window& w, ui::Context<SetupState>& cx) { s.install_clicked(w, cx); });
    // `front()` on an empty vector is undefined, so the test stops here if the click recorded
    // nothing.
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front(), (Seen{Screen::Working, 0.0f, 0}));  // at once, before the job reports
    EXPECT_TRUE(state().task.has_value());
    settle();

    // The whole vectors are compared, so a report that is missing, repeated or out of order fails
    // the test, not just a wrong final state.
    EXPECT_EQ(seen, install_sequence(*app));
    EXPECT_EQ(state().installed_exe, user_folder() / "bin" / "notes.exe");
    EXPECT_EQ(read_text(user_folder() / "docs" / "guide.txt"), std::string(500, 'g'));
    // The test changed no option: the shortcut comes from `start_menu` being on from the
    // beginning.
    EXPECT_TRUE(fs::exists(root / "start-menu" / "user" / "Notes.lnk"));
    const auto entry = system->read_uninstall_entry("notes");
    ASSERT_TRUE(entry.has_value());
    EXPECT_FALSE(entry->per_machine);
    // For the user alone the administrator test is never asked, and nothing is elevated.
    EXPECT_EQ(system->admin_asked, 0);
    EXPECT_EQ(system->elevations, 0);
}

TEST_F(SetupTest, AMessageIsStoredAsReceivedAndOneWithoutAStepClearsTheStep) {
    open(install_mode());
    // The order of the messages matters: the one without a step comes after step 3, so it shows
    // that a message replaces the step instead of leaving the earlier one. The first two lie
    // outside 0 to 1 on either side.
    for (const Progress message : {Progress{1.5f, 1}, Progress{-0.25f, 3}, Progress{0.42f, kNoStep}}) {
        act([&](SetupState& s, ui::Window&, ui::Context<SetupState>& cx) { s.on_progress(message, cx); });
        // The screen is still Ready because `on_progress` stores the fraction and the step but
        // doesn't switch screens; no job was started here.
        EXPECT_EQ(seen.back(), (Seen{Screen::Ready, message.fraction, message.step}));  // never clamped
    }
}

TEST_F(SetupTest, AnInstallForEveryoneByAnAdministratorRunsWithoutElevation) {
    system->admin = true;
    open(install_mode());
    act([](SetupState& s, ui::Window& w, ui::Context<SetupState>& cx) {
        // Index 1 chooses the installation for everyone. It must come before the click, which
        // starts the job with the options as they are then.
        s.on_scope_changed(1, w, cx);
        s.install_clicked(w, cx);
    });
    settle();
    EXPECT_EQ(state().screen, Screen::Done) << state().error;
    EXPECT_EQ(state().installed_exe, machine_folder() / "bin" / "notes.exe");
    // One question is enough for the whole job, and a yes to it keeps the install in this process.
    EXPECT_EQ(system->admin_asked, 1);
    EXPECT_EQ(system->elevations, 0);
}

TEST_F(SetupTest, AnInstallForEveryoneGoesThroughTheElevatedChildAndItsReportFile) {
    open(install_mode());
    act([](SetupState& s, ui::Window& w, ui::Context<SetupState>& cx) {
        s.on_scope_changed(1, w, cx);
        s.on_start_menu_changed(false, w, cx);
        s.install_clicked(w, cx);
    });
    // The click has already recorded its Working entry, and this drops it together with anything
    // the two option changes recorded. What follows is only what the report file brings.
    seen.clear();
    settle();

    EXPECT_EQ(state().screen, Screen::Done) << state().error;
    EXPECT_EQ(system->elevations, 1);
    // Each expected fraction takes the same way through text as the child's reports. The step 2
    // entry stays in the list although no shortcut is wanted: the step is reported either way.
    std::vector<Seen> expected = install_sequence(*app, through_report_line);
    expected.erase(expected.begin());  // the start was seen before
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(state().installed_exe, machine_folder() / "bin" / "notes.exe");
    EXPECT_EQ(read_text(machine_folder() / "docs" / "guide.txt"), std::string(500, 'g'));
    EXPECT_FALSE(fs::exists(root / "start-menu" / "machine" / "Notes.lnk"));  // as chosen
    EXPECT_TRUE(fs::exists(bundle::HostSystem::registry_file("notes", Scope::PerMachine)));
    // Changing the scope moved the target to the machine's folder, so nothing may be left in the
    // user's.
    EXPECT_FALSE(fs::exists(user_folder()));
    EXPECT_TRUE(fs::is_empty(temp)) << "the report file is deleted";
}

// Without any programs folder the folder is the app's name, which the administrator's part would not
// take: it is refused with the engine's sentence before the prompt (which is declined here).
TEST_F(SetupTest, ADeclinedElevationOrARelativeFolderFailsWithTheSentenceAndInstallsNothing) {
    ::setenv("KAVREL_HOST_ELEVATION", "decline", 1);
    // The prompt would be declined in both rounds. The second round still expects the sentence
    // about the folder, which proves that the folder is checked first.
    for (const bool programs_folders : {true, false}) {
        SCOPED_TRACE(programs_folders ? "declined" : "relative folder");
        // The flags are set before `open` because the state picks its folder when it is created.
        system->user_programs = programs_folders;
        system->machine_programs = programs_folders;
        open(install_mode());
        act([](SetupState& s, ui::Window& w, ui::Context<SetupState>& cx) {
            s.on_scope_changed(1, w, cx);
            s.install_clicked(w, cx);
        });
        settle();
        EXPECT_EQ(state().screen, Screen::Failed);
        EXPECT_EQ(state().error, programs_folders
                                     ? "Installing for everyone needs an administrator's permission."
                                     : "The folder can't be used: the folder must be a full path.");
        EXPECT_EQ(seen.back(), (Seen{Screen::Failed, 0.0f, 0}));
        EXPECT_FALSE(fs::exists(machine_folder()));
        EXPECT_FALSE(state().installed_exe.has_value());
        EXPECT_TRUE(fs::is_empty(temp)) << "the report file is deleted, or none was made";
    }
}

TEST_F(SetupTest, TryAgainRunsTheSameJobAndTheOldErrorStaysUntilTheNextFailure) {
    open(install_mode());
    // The engine refuses while the app counts as open, which gives a failure that the test can
    // lift again for the second try.
    system->app_open = true;
    act([](SetupState& s, ui::Window& w, ui::Context<SetupState>& cx) { s.install_clicked(w, cx); });
    settle();
    ASSERT_EQ(state().screen, Screen::Failed);
    const std::string first_error = "Notes is open. Close it, then try again.";
    EXPECT_EQ(state().error, first_error);

    system->app_open = false;
    std::vector<std::string> errors_while_working;
    // A `Seen` entry holds the screen, the progress and the step but no error text, so a second
    // observer collects the error at each change while the job works.
    auto watch = h->app.observe(window.root_view(h->app)->read(h->app).setup,
                                [&](ui::Entity<SetupState> entity, ui::App& a) {
                                    if (entity.read(a).screen == Screen::Working) {
                                        errors_while_working.push_back(entity.read(a).error);
                                    }
                                });
    // The failed screen's "Try again" button calls `start_setup` too, so this takes the same path
    // as a user's retry.
    act([](SetupState& s, ui::Window& w, ui::Context<SetupState>& cx) { s.start_setup(w, cx); });
    EXPECT_EQ(seen.back(), (Seen{Screen::Working, 0.0f, 0}));  // step and progress start again
    settle();
    EXPECT_EQ(state().screen, Screen::Done);
    EXPECT_EQ(state().options->folder, user_folder());
    EXPECT_TRUE(fs::exists(user_folder() / "bin" / "notes.exe"));
    // `all_of` is true for an empty range, so without this check the next one would pass even if
    // the observer had never run.
    ASSERT_FALSE(errors_while_working.empty());
    EXPECT_TRUE(std::all_of(errors_while_working.begin(), errors_while_working.end(),
                            [&](const std::string& e) { return e == first_error; }));
    // Only the Failed screen shows it; a success doesn't clear it.
    EXPECT_EQ(state().error, first_error);
}

// Adds to the fixture what an uninstall needs. A test calls `install_first`, which puts an
// installation and its data in place and opens the uninstaller on it, then `uninstall`, which runs
// the job to its end, and then looks at `seen` and the disk.
class UninstallTest : public SetupTest {
  protected:
    // An installation to remove, with data in the app's data folder and in the folder's own "data".
    void install_first(Scope scope) {
        // The folder and the `per_machine` flag both come from `scope`, so the files and the
        // registry entry always belong to the same kind of installation.
        const fs::path folder = bundle::is_per_machine(scope) ? machine_folder() : user_folder();
        const bundle::InstallOptions options{.folder = folder, .per_machine = bundle::is_per_machine(scope)};
        ASSERT_TRUE(bundle::install(*system, *app, program, options, nullptr).has_value());
        // These two files are written after the install and aren't part of the bundle. They stand
        // for the user's data, so whether they survive depends on the choice to remove data.
        write_text(folder / "data" / "cache.bin", "cache");
        write_text(roaming_data() / "notes.db", "notes");
        open(uninstall_mode(folder));
    }

    void uninstall(bool remove_data) {
        act([&](SetupState& s, ui::Window& w, ui::Context<SetupState>& cx) {
            // The choice is made before the click, in the same update, so the job starts with it.
            s.on_remove_data_changed(remove_data, w, cx);
            s.uninstall_clicked(w, cx);
        });
        settle();
    }

    // The progress shown while the job worked, after its start.
    std::vector<float> working_fractions() const {
        // The first Working entry is the start itself and is skipped, as are entries of other
        // screens. Working 0, Working 0, Working 0.5, Working 1, Done 1 gives 0, 0.5, 1.
        std::vector<float> fractions;
        bool started = false;
        for (const Seen& s : seen) {
            if (s.screen == Screen::Working) {
                if (started) {
                    fractions.push_back(s.progress);
                }
                started = true;
            }
        }
        return fractions;
    }
};

TEST_F(UninstallTest, ADirectUninstallShowsTheEnginesFractionsWithoutAStep) {
    install_first(Scope::PerUser);
    uninstall(/*remove_data=*/true);
    EXPECT_EQ(state().screen, Screen::Done) << state().error;
    EXPECT_EQ(system->admin_asked, 0);  // an installation for the user alone: never asked
    const auto fractions = working_fractions();
    ASSERT_FALSE(fractions.empty());
    EXPECT_EQ(fractions.front(), 0.0f);
    EXPECT_EQ(fractions.back(), 1.0f);
    // Equal neighbours count as sorted, so the bar may stand still but must not go back.
    EXPECT_TRUE(std::is_sorted(fractions.begin(), fractions.end()));
    for (std::size_t i = 2; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].step, kNoStep);  // from the first message on
    }
    EXPECT_EQ(seen.back(), (Seen{Screen::Done, 1.0f, kNoStep}));
    // The engine removed the data itself.
    EXPECT_FALSE(fs::exists(user_folder()));
    EXPECT_FALSE(fs::exists(roaming_data()));
}

TEST_F(UninstallTest, AnElevatedUninstallStaysAtMostAtNinetyFivePercentUntilDone) {
    install_first(Scope::PerMachine);
    uninstall(/*remove_data=*/true);
    EXPECT_EQ(state().screen, Screen::Done) << state().error;
    EXPECT_EQ(system->elevations, 1);
    const auto fractions = working_fractions();
    ASSERT_FALSE(fractions.empty());
    // The child's fractions are expected scaled by 0.95, so its last report leaves the bar short
    // of the end. Only the Done entry below brings 1.0, after this process has removed the data.
    EXPECT_EQ(fractions.back(), 1.0f * 0.95f);  // the child's 1.000
    EXPECT_TRUE(std::all_of(fractions.begin(), fractions.end(), [](float f) { return f <= 0.95f; }));
    EXPECT_EQ(seen.back(), (Seen{Screen::Done, 1.0f, kNoStep}));
    EXPECT_FALSE(fs::exists(bundle::HostSystem::registry_file("notes", Scope::PerMachine)));
    // The window's own process removed the data after the child had succeeded, the folder's own
    // "data" included.
    EXPECT_FALSE(fs::exists(machine_folder()));
    EXPECT_FALSE(fs::exists(roaming_data()));
}

TEST_F(UninstallTest, AnElevatedUninstallThatFailsRemovesNoData) {
    ::setenv("KAVREL_HOST_ELEVATION", "decline", 1);
    // Declining elevation doesn't get in the way here, because the fixture installs through the
    // engine in this process and asks for no permission.
    install_first(Scope::PerMachine);
    uninstall(/*remove_data=*/true);
    EXPECT_EQ(state().screen, Screen::Failed);
    EXPECT_EQ(state().error, "Uninstalling needs an administrator's permission.");
    // The data is removed only after the child has succeeded. A declined prompt therefore leaves
    // both data places, and the program with them.
    EXPECT_TRUE(fs::exists(machine_folder() / "data" / "cache.bin"));
    EXPECT_TRUE(fs::exists(roaming_data() / "notes.db"));
    EXPECT_TRUE(fs::exists(machine_folder() / "bin" / "notes.exe"));
}

TEST_F(UninstallTest, AnElevatedUninstallKeepsTheDataWhenNotAsked) {
    install_first(Scope::PerMachine);
    uninstall(/*remove_data=*/false);
    EXPECT_EQ(state().screen, Screen::Done) << state().error;
    // The program is gone, yet the machine's folder itself has to stay, since its "data" is still
    // inside.
    EXPECT_FALSE(fs::exists(machine_folder() / "bin" / "notes.exe"));
    EXPECT_TRUE(fs::exists(machine_folder() / "data" / "cache.bin"));
    EXPECT_TRUE(fs::exists(roaming_data() / "notes.db"));
}

TEST_F(UninstallTest, TryAgainInTheUninstallerRunsTheUninstall) {
    install_first(Scope::PerUser);
    system->app_open = true;
    uninstall(/*remove_data=*/false);
    ASSERT_EQ(state().screen, Screen::Failed);
    EXPECT_EQ(state().error, "Notes is open. Close it, then try again.");
    system->app_open = false;
    // The same `start_setup` serves both retries; the launch mode decides that it uninstalls here.
    act([](SetupState& s, ui::Window& w, ui::Context<SetupState>& cx) { s.start_setup(w, cx); });
    settle();
    EXPECT_EQ(state().screen, Screen::Done) << state().error;
    EXPECT_FALSE(fs::exists(user_folder() / "bin" / "notes.exe"));
}

}  // namespace
}  // namespace kavrel::setup::testing
