// The handlers of the window's controls: the folder picker, the scope choice, the checkboxes,
// closing and opening the installed app.

#include <gtest/gtest.h>

#include "src/setup/tests/setup_fixture.hpp"

namespace kavrel::setup::testing {
namespace {

using Paths = std::vector<fs::path>;

// Gives the handler the shape `act` expects, so a test can press the button with
// `act(choose_folder)`. It runs inside a window update, as a real press would.
void choose_folder(SetupState& s, ui::Window& w, ui::Context<SetupState>& cx) {
    s.choose_folder(w, cx);
}

// Each case opens a fresh window, presses the button and then lets the platform deliver the
// prepared answer. The folder, the picked flag and the number of observed changes must all agree
// on whether an answer was taken.
TEST_F(SetupTest, ThePickerAsksForOneFolderAndItsAnswerIsNamedAfterTheApp) {
    struct Case {
        const char* name;
        ui::PathPromptAnswer answer;
        std::optional<fs::path> folder;  // none: the options keep their folder
    };
    // The app's name is added unless the last folder already is that name, letter case included:
    // "/data/Apps" becomes "/data/Apps/Notes", "/data/Apps/Notes/" only loses its trailing slash,
    // and "/data/notes" becomes "/data/notes/Notes".
    const Case cases[] = {
        {"a parent folder", std::optional<Paths>(Paths{"/data/Apps"}), fs::path("/data/Apps/Notes")},
        {"named after the app", std::optional<Paths>(Paths{"/data/Apps/Notes/"}),
         fs::path("/data/Apps/Notes")},
        {"another letter case", std::optional<Paths>(Paths{"/data/notes"}), fs::path("/data/notes/Notes")},
        {"the root", std::optional<Paths>(Paths{"/"}), fs::path("/Notes")},
        {"the first of several", std::optional<Paths>(Paths{"/one", "/two"}), fs::path("/one/Notes")},
        {"cancelled", std::optional<Paths>(), std::nullopt},
        {"no path", std::optional<Paths>(Paths{}), std::nullopt},
        {"a failed picker", std::unexpected(ui::PlatformError{ui::PlatformError::Kind::Failed, "gone"}),
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open(install_mode());
        // `seen` belongs to the fixture and outlives each window, so entries of the previous case
        // have to go before changes are counted.
        seen.clear();
        h->platform.set_path_prompt_answer(c.answer);
        act(choose_folder);
        EXPECT_TRUE(seen.empty()) << "the press itself changes nothing";
        // The answer arrives only here, when the platform runs its queued work.
        h->platform.run_until_parked();
        EXPECT_EQ(state().options->folder, c.folder.value_or(user_folder()));
        EXPECT_EQ(state().folder_picked, c.folder.has_value());
        EXPECT_EQ(seen.size(), c.folder ? 1u : 0u);
    }
    ASSERT_FALSE(h->platform.path_prompts().empty());
    // The platform collects requests across all cases, so this is the last one, from the picker
    // that failed: a request is recorded whatever its answer.
    const ui::PathPromptOptions& request = h->platform.path_prompts().back();
    EXPECT_FALSE(request.files);
    EXPECT_TRUE(request.directories);
    EXPECT_FALSE(request.multiple);
    EXPECT_EQ(request.prompt, "Install here");
}

// The picker belongs to the window: a second press while it is open starts nothing, and an answer
// that comes once the install has started changes neither the folder it works on nor "Try again"'s.
TEST_F(SetupTest, OnePickerAtATimeAndALateAnswerIsDropped) {
    h->platform.set_path_prompt_answer(std::optional<Paths>(Paths{"/data/Apps"}));
    open(install_mode());
    act(choose_folder);
    // Nothing has run since the first press, so that picker is still unanswered and this press
    // must add no request.
    act(choose_folder);
    EXPECT_EQ(h->platform.path_prompts().size(), 1u);
    h->platform.run_until_parked();
    EXPECT_EQ(state().options->folder, fs::path("/data/Apps/Notes"));
    // Answered, the picker opens again.
    h->platform.set_path_prompt_answer(std::optional<Paths>(Paths{"/late"}));
    // This picker stays unanswered until `settle`, by which time the install has left the Ready
    // screen.
    act(choose_folder);
    EXPECT_EQ(h->platform.path_prompts().size(), 2u);
    // A folder below a file can't be made: the install fails fast, leaving "Try again".
    write_text(root / "a-file", "x");
    // The options are set directly, so the folder under test doesn't come from a picker. `a-file`
    // is a regular file, so creating `Notes` below it fails.
    act([&](SetupState& s, ui::Window&, ui::Context<SetupState>& cx) {
        s.options->folder = root / "a-file" / "Notes";
        s.options->per_machine = false;
        s.start_install(cx);
    });
    // Waits for the job first, then runs the queued work, which brings in both the job's result
    // and the late picker answer.
    settle();
    EXPECT_EQ(state().screen, Screen::Failed);
    // Had the late answer been applied, this would be "/late/Notes".
    EXPECT_EQ(state().options->folder, root / "a-file" / "Notes");
    // Off the Ready screen no picker opens.
    act(choose_folder);
    EXPECT_EQ(h->platform.path_prompts().size(), 2u);
}

TEST_F(SetupTest, APickedFolderWithoutOptionsOrWithoutTheSetupIsDropped) {
    h->platform.set_path_prompt_answer(std::optional<Paths>(Paths{"/data/Apps"}));
    // An uninstall has no options, so there is no folder for the answer to change.
    open(uninstall_mode(user_folder()));
    act(choose_folder);
    h->platform.run_until_parked();
    EXPECT_FALSE(state().options.has_value());
    EXPECT_FALSE(state().folder_picked);
    EXPECT_EQ(seen.size(), 1u);  // only a redraw

    open(install_mode());
    act([](SetupState& s, ui::Window& w, ui::Context<SetupState>& cx) {
        s.choose_folder(w, cx);
        s.close_window(w, cx);  // gone before the answer is applied
    });
    h->platform.run_until_parked();
    // `open` drops the fixture's own reference, leaving the window's root view as the owner. A
    // pending picker must therefore not keep the Setup alive after the window closes.
    EXPECT_FALSE(weak.is_alive());
}

TEST_F(SetupTest, TheScopeChoiceMovesTheDefaultFolderButNeverAPickedOne) {
    struct Case {
        const char* name;
        // 1 means everyone and any other number means the user.
        std::vector<std::size_t> values;  // chosen one after the other
        bool picked = false;
        bool user_programs = true;
        bool machine_programs = true;
        bool per_machine = false;
        const char* folder = "";  // below the world's root, or absolute
    };
    // When the chosen scope has no programs folder, the scope still changes but the folder stays.
    // With {1, 7} and no user folder, 1 moves it to "programs/machine/Notes", then 7 clears
    // `per_machine` and leaves the folder there.
    const Case cases[] = {
        {"for everyone", {1}, false, true, true, true, "programs/machine/Notes"},
        {"back to the user", {1, 0}, false, true, true, false, "programs/user/Notes"},
        {"any other number is the user", {1, 2}, false, true, true, false, "programs/user/Notes"},
        {"no programs folder for everyone", {1}, false, true, false, true, "programs/user/Notes"},
        {"no programs folder for the user", {1, 7}, false, false, true, false, "programs/machine/Notes"},
        {"after a pick", {1}, true, true, true, true, "/picked/Notes"},
        {"after a pick, back", {1, 0}, true, true, true, false, "/picked/Notes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both folders must exist while the window opens, because the starting folder is the
        // user's. The case's own values are set afterwards, so only the scope changes meet a
        // missing folder.
        system->user_programs = true;
        system->machine_programs = true;
        open(install_mode());
        system->user_programs = c.user_programs;
        system->machine_programs = c.machine_programs;
        act([&](SetupState& s, ui::Window& w, ui::Context<SetupState>& cx) {
            if (c.picked) {
                // Delivers a picked folder without a picker, before any scope change, so that the
                // later changes find it marked as picked.
                s.on_folder_picked("/picked/Notes", cx);
            }
            for (const std::size_t value : c.values) {
                s.on_scope_changed(value, w, cx);
            }
        });
        EXPECT_EQ(state().options->per_machine, c.per_machine);
        const fs::path expected = fs::path(c.folder).is_absolute() ? fs::path(c.folder) : root / c.folder;
        EXPECT_EQ(state().options->folder, expected);
    }

    open(uninstall_mode(user_folder()));
    seen.clear();
    act([](SetupState& s, ui::Window& w, ui::Context<SetupState>& cx) { s.on_scope_changed(1, w, cx); });
    EXPECT_TRUE(seen.empty()) << "ignored in the uninstaller, not even a redraw";
}

TEST_F(SetupTest, TheCheckboxesChangeTheChoicesAndAlwaysRedraw) {
    open(install_mode());
    seen.clear();
    // All three handlers run in one update, so their redraw requests reach the observer as one.
    act([](SetupState& s, ui::Window& w, ui::Context<SetupState>& cx) {
        s.on_start_menu_changed(false, w, cx);
        s.on_desktop_changed(true, w, cx);
        s.on_remove_data_changed(true, w, cx);
    });
    EXPECT_FALSE(state().options->start_menu);
    EXPECT_TRUE(state().options->desktop);
    EXPECT_TRUE(state().remove_data);
    EXPECT_EQ(seen.size(), 1u);  // one redraw for the one update

    open(uninstall_mode(user_folder()));
    // The handlers share one signature, so a member pointer can run each in its own update and
    // count its redraw separately.
    for (const auto change : {&SetupState::on_start_menu_changed, &SetupState::on_desktop_changed,
                              &SetupState::on_remove_data_changed}) {
        seen.clear();
        act([&](SetupState& s, ui::Window& w, ui::Context<SetupState>& cx) { (s.*change)(true, w, cx); });
        EXPECT_EQ(seen.size(), 1u);
        EXPECT_FALSE(state().options.has_value());
    }
    // This choice is kept in the Setup itself, not in the options, so it works in the uninstaller
    // too.
    EXPECT_TRUE(state().remove_data);
}

TEST_F(SetupTest, CloseAndOpenCloseTheWindowWhetherOrNotTheAppStarts) {
    open(install_mode());
    act([](SetupState& s, ui::Window& w, ui::Context<SetupState>& cx) { s.close_window(w, cx); });
    EXPECT_FALSE(window_is_open());

    // Neither path leads to a program: the first names a file that was never written, the second
    // is empty.
    for (const fs::path& app_program : {root / "missing" / "notes.exe", fs::path()}) {
        SCOPED_TRACE(app_program.string());
        open(install_mode());
        act([&](SetupState& s, ui::Window& w, ui::Context<SetupState>& cx) {
            s.open_installed_app(app_program, w, cx);
        });
        // Looks the window up by its id, which works after closing, whereas `state` and `act` need
        // an open window.
        EXPECT_FALSE(window_is_open());
    }
}

}  // namespace
}  // namespace kavrel::setup::testing
