// Process tests of the window modes: the built program opens its real window (SDL's offscreen
// driver on the host, a window under Xvfb and Wine for the Windows build), driven through the test
// seam: each run waits for its screen's heading, writes the window's facts and accessibility tree,
// and closes the window with the title bar's Close. A window mode writes nothing to standard output
// and ends with status 0.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "src/main/tests/program_fixture.hpp"

#ifdef _WIN32
#include <windows.h>
#endif

namespace kavrel {
namespace {

using namespace program_testing;

struct WindowRun {
    int status = -1;
    std::string out;
    std::string facts;  // the seam's "facts" of the window
    std::string tree;   // its accessibility tree
};

class WindowProgramTest : public ProgramTest {
  protected:
    WindowProgramTest() {
        fs::create_directories(seam);
        fs::permissions(seam, fs::perms::all);
    }

    // Runs the program's window: waits until a node reads `shown`, writes the facts and the tree,
    // runs `then` (more seam lines) and clicks the title bar's Close.
    WindowRun run_window(const fs::path& program, const std::vector<std::string>& arguments,
                         std::map<std::string, std::string> environment, std::string_view shown,
                         std::string_view then = "") {
        const std::string n = std::to_string(++runs_);
        const fs::path script = seam / ("script-" + n + ".txt");
        const fs::path facts = seam / ("facts-" + n + ".txt");
        const fs::path tree = seam / ("tree-" + n + ".txt");
        write_text(script, "wait text \"" + std::string(shown) + "\" 30000\nfacts " + path_to_utf8(facts) +
                               "\naccessibility " + path_to_utf8(tree) + "\n" + std::string(then) +
                               "click Close\n");
        fs::permissions(script, fs::perms::all);
        environment.emplace("UI_TEST_SCRIPT", path_to_utf8(script));
#ifndef _WIN32
        environment.emplace("SDL_VIDEODRIVER", "offscreen");
#endif
        const RunResult result = run(program, arguments, environment);
        WindowRun window{result.status, result.out, "", ""};
        if (fs::exists(facts)) {
            window.facts = read_text(facts);
        }
        if (fs::exists(tree)) {
            window.tree = read_text(tree);
        }
        return window;
    }

    // What a window of the title shows as the seam writes it, and a clean end.
    static void expect_window(const WindowRun& window, std::string_view title, std::string_view heading) {
        EXPECT_EQ(window.status, 0);
        EXPECT_EQ(window.out, "") << "a window mode writes nothing";
        EXPECT_EQ(window.facts,
                  "title \"" + std::string(title) +
                      "\"\nsize 640x540\nresizable no\nminimum size 640x540\ndecorations client\n");
        EXPECT_NE(window.tree.find("heading \"" + std::string(heading) + "\""), std::string::npos)
            << window.tree;
    }

    fs::path seam = scratch / "seam";

  private:
    int runs_ = 0;
};

TEST_F(WindowProgramTest, ARelativeReportPathIsAnOrdinaryStart) {
    const fs::path installer = make_installer("Demo-Setup");
    const WindowRun window =
        run_window(installer,
                   {"--elevated", "install", "--dir", path_to_utf8(machine_folder()), "--report",
                    "kavrel-report-1-1.txt", "--digest", digest_of(installer)},
                   {}, "Install Demo");
    expect_window(window, "Demo Setup", "Install Demo");
    EXPECT_NE(window.tree.find("static text \"A small app for the tests\""), std::string::npos)
        << window.tree;
    EXPECT_FALSE(fs::exists(machine_folder()));
}

TEST_F(WindowProgramTest, WithoutAUsableBundleTheWindowGetsTheReason) {
    const fs::path installer = make_installer("Demo-Setup");
    const std::string whole = read_text(installer);
    const fs::path cut = scratch / "cut.exe";
    write_text(cut, whole.substr(0, whole.size() - 100) + whole.substr(whole.size() - 56));
    fs::permissions(cut, fs::perms::all);

    struct Case {
        const char* what;
        std::map<std::string, std::string> environment;
        std::vector<std::string> arguments;
        std::string title;
        std::string heading;
        std::string text_start;  // the start of the text under the heading
    };
    const Case cases[] = {
        {"no bundle",
         {},
         {"--update"},
         "Kavrel",
         "Kavrel installs apps",
         "On its own it has nothing to install."},
        {"a missing bundle file",
         {{"KAVREL_BUNDLE", path_to_utf8(scratch / "missing.exe")}},
         {"--update"},
         "Kavrel",
         "This setup file can't be used",
         "Kavrel can't read itself: "},
        {"a damaged bundle",
         {{"KAVREL_BUNDLE", path_to_utf8(cut)}},
         {},
         "Kavrel",
         "This setup file can't be used",
         "The setup file is damaged: "},
        {"another program's bundle",
         {{"KAVREL_BUNDLE", path_to_utf8(installer)}},
         {},
         "Demo Setup",
         "Install Demo",
         "A small app for the tests"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const WindowRun window = run_window(kProgram, c.arguments, c.environment, c.heading);
        expect_window(window, c.title, c.heading);
        EXPECT_NE(window.tree.find("static text \"" + c.text_start), std::string::npos) << window.tree;
    }
    EXPECT_FALSE(fs::exists(user_folder()));
}

// A brand icon is read from outside the program: one that is no picture costs the window its icon
// and nothing else. This one (a <use> tag broken by the root's '<') once ended the program before
// its window opened.
TEST_F(WindowProgramTest, ABrandIconThatIsNoPictureCostsOnlyTheIcon) {
    const fs::path installer = make_installer("Broken-Icon-Setup", "", kManifest, "<use href=\"#c\"<svg>");
    const WindowRun window =
        run_window(kProgram, {}, {{"KAVREL_BUNDLE", path_to_utf8(installer)}}, "Install Demo");
    expect_window(window, "Demo Setup", "Install Demo");
}

TEST_F(WindowProgramTest, TheWindowsCaptionButtonsAct) {
    const fs::path installer = make_installer("Demo-Setup");
    // Minimised (where the desktop can: Xvfb under Wine, not SDL's offscreen driver), the window
    // stays, and Close still ends the run.
    const WindowRun window =
        run_window(installer, {}, {}, "Install Demo", "click Minimize\nwait shown install\n");
    expect_window(window, "Demo Setup", "Install Demo");
}

#ifdef _WIN32
// From start-up to its end the program holds its own file, so while it runs (and waits for an
// elevated child) no process of the user can rename the setup file away and put another program at
// its name for "runas" to start.
TEST_F(WindowProgramTest, TheRunningProgramsFileCantBeRenamed) {
    const fs::path installer = make_installer("Demo-Setup");
    const fs::path held = scratch / "Held-Setup.exe";
    fs::copy_file(installer, held);
    fs::permissions(held, fs::perms::all);
    const fs::path go_on = seam / "go-on";
    WindowRun window;
    std::thread running([&] {
        window = run_window(held, {}, {}, "Install Demo", "wait file " + path_to_utf8(go_on) + " 60000\n");
    });
    // The tree is written once the window shows; the program is then waiting for the signal.
    const bool shown = eventually([&] { return fs::exists(seam / "tree-1.txt"); });
    const BOOL renamed = shown && MoveFileExW(held.c_str(), (scratch / "Read-Setup.exe").c_str(), 0);
    const DWORD error = GetLastError();
    write_text(go_on, "");
    running.join();
    ASSERT_TRUE(shown) << window.out;
    EXPECT_FALSE(renamed);
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    expect_window(window, "Demo Setup", "Install Demo");
    // Once it has ended the name is free again.
    EXPECT_TRUE(MoveFileExW(held.c_str(), (scratch / "Read-Setup.exe").c_str(), 0));
}
#endif

TEST_F(WindowProgramTest, TheInstalledUninstallerWorksFromATemporaryCopyThatRemovesItself) {
    const fs::path installer = make_installer("Demo-Setup");
    ASSERT_EQ(run(installer, {"--update"}).status, 0);
    const fs::path uninstaller = user_folder() / "Uninstall.exe";

    // Given "--from", even as the last argument, the installed uninstaller makes no copy and never
    // schedules its own deletion.
    const WindowRun in_place = run_window(uninstaller, {"--from"}, {}, "Uninstall Demo?");
    expect_window(in_place, "Uninstall Demo", "Uninstall Demo?");
    EXPECT_EQ(temp_entries("kavrel-uninstall-"), std::vector<std::string>{});

    if (self_removal_works()) {
        // A copy named as the temporary copy is, in a folder named as its folder is, in the temporary
        // folder: that one deletes itself and then the folder.
        const fs::path folder = temp / "kavrel-uninstall-0123456789abcdef0123456789abcdef";
        fs::create_directories(folder);
        fs::permissions(folder, fs::perms::all);
        const fs::path copy = folder / "kavrel-uninstall-1.exe";
        fs::copy_file(uninstaller, copy);
        fs::permissions(copy, fs::perms::all);
        // The same copy where copies used to go, directly in the temporary folder, stays.
        const fs::path old_place = temp / "kavrel-uninstall-2.exe";
        fs::copy_file(uninstaller, old_place);
        fs::permissions(old_place, fs::perms::all);
        expect_window(run_window(copy, {"--from"}, {}, "Uninstall Demo?"), "Uninstall Demo",
                      "Uninstall Demo?");
        expect_window(run_window(old_place, {"--from"}, {}, "Uninstall Demo?"), "Uninstall Demo",
                      "Uninstall Demo?");
        ASSERT_TRUE(eventually([&] { return !fs::exists(folder); }));
        // Any deletion scheduled by the other starts would have run by now.
        EXPECT_TRUE(fs::exists(uninstaller));
        EXPECT_TRUE(fs::exists(old_place));
        fs::remove(old_place);
    }

    // Started from the install folder it relaunches a copy, which uninstalls.
    const RunResult quiet = run_as_user(uninstaller, {"--quiet"});
    EXPECT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.out, "");
    EXPECT_TRUE(eventually([&] { return !fs::exists(user_folder()); }));
    EXPECT_FALSE(registered());
    EXPECT_FALSE(fs::exists(shortcut(Scope::PerUser)));
    if (self_removal_works()) {
        EXPECT_TRUE(eventually([&] { return temp_entries("kavrel-").empty(); }));
    } else {
        EXPECT_EQ(temp_entries("kavrel-uninstall-").size(), 1u);
    }
}

TEST_F(WindowProgramTest, ABuiltProgramInAFolderOnlyTheTestsCanEnterRunsFromItsReachableCopy) {
    if (!kavrel::testing::runs_as_other_user()) {
        GTEST_SKIP() << "the programs run as the tests' own user, who can enter every folder of the build";
    }
    // A build in root's home folder: a folder only its owner may enter.
    const fs::path closed = scratch / "home";
    const fs::path built = closed / "build" / kProgram.filename();
    fs::create_directories(built.parent_path());
    fs::copy_file(kProgram, built);
    fs::permissions(closed, fs::perms::owner_all);

    EXPECT_EQ(run(built, {"--update"}).status, 127) << "the program ran from a folder its user cannot enter";
    const fs::path copy = kavrel::testing::reachable_program(built);
    EXPECT_NE(copy, built);
    EXPECT_EQ(kavrel::testing::reachable_program(built), copy) << "one copy for each program";
    expect_window(run_window(copy, {"--update"}, {}, "Kavrel installs apps"), "Kavrel",
                  "Kavrel installs apps");
}

#ifdef _WIN32
// Signed as a distributor signs it, the installer opens on its Ready screen.
TEST_F(WindowProgramTest, ASignedInstallerOpensReadyToInstall) {
    const auto signed_file = signed_installer(make_installer("Demo-Setup"), scratch / "signing");
    if (!signed_file) {
        GTEST_SKIP() << "osslsigncode can't run here";
    }
    const WindowRun window = run_window(*signed_file, {}, {}, "Install Demo");
    expect_window(window, "Demo Setup", "Install Demo");
    EXPECT_NE(window.tree.find("static text \"A small app for the tests\""), std::string::npos)
        << window.tree;
}

// The user's environment names the OpenGL library SDL is to load: OpenGL still comes from the
// system folder, and the named DLL never runs.
TEST_F(WindowProgramTest, TheEnvironmentChoosesNoOpenGlLibrary) {
    const fs::path planted = scratch / "opengl-planted.dll";
    fs::copy_file(KAVREL_TEST_PLANTED_DLL, planted);
    const WindowRun window = run_window(
        make_installer("Demo-Setup"), {},
        {{"SDL_OPENGL_LIBRARY", path_to_utf8(planted)}, {"SDL_VIDEO_GL_DRIVER", path_to_utf8(planted)}},
        "Install Demo");
    expect_window(window, "Demo Setup", "Install Demo");
    EXPECT_FALSE(fs::exists(fs::path(planted) += ".ran"));
}
#endif

// A system where no window can open: the reason on standard error, status 1, nothing else.
TEST_F(WindowProgramTest, AWindowThatCannotOpenEndsWithAFailure) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows always has its own video driver";
#endif
    const RunResult result = run(kProgram, {}, {{"SDL_VIDEODRIVER", "no-such-video-driver"}});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
}

#ifndef _WIN32
// Over ssh, say: no display named and no driver chosen. SDL would settle on a window nobody sees and
// the program would wait on it for ever; it is refused as any window that can't open is.
TEST_F(WindowProgramTest, NoDisplayToShowTheWindowOnEndsWithAFailure) {
    const std::map<std::string, std::string> no_display = {
        {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"SDL_VIDEODRIVER", ""}};
    for (const fs::path& program : {kProgram, make_installer("Demo-Setup")}) {
        SCOPED_TRACE(path_to_utf8(program.filename()));
        // Standard output and standard error in one pipe: the reason is the only line.
        const RunResult result = run(program, {}, no_display, std::nullopt, kavrel::testing::Output::Pipe);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(
            result.out,
            "open window: no display to show a window on: neither DISPLAY nor WAYLAND_DISPLAY is set\n");
    }
    // --update needs no display.
    const RunResult update = run(make_installer("Demo-Setup"), {"--update"}, no_display);
    EXPECT_EQ(update.status, 0) << update.out;
}
#endif

}  // namespace
}  // namespace kavrel
