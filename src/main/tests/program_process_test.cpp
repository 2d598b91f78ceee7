// Process tests: installers made by kavrel-pack from the built program and a small app, run as their
// own processes under a scratch host root, checked by standard output, exit status and the files.
#include <gtest/gtest.h>

#include "src/main/platform.hpp"
#include "src/main/tests/program_fixture.hpp"

#ifdef _WIN32
#include "kavrel-bundle/src/core/win32_text.hpp"
#else
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace kavrel {
namespace {

using namespace program_testing;

// Splits standard output into its lines.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start) + "<no line end>");
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// The install's progress lines in order, then `last`.
void expect_install_output(const std::string& out, const std::string& last) {
    const auto lines = lines_of(out);
    ASSERT_EQ(lines.size(), 8u) << out;
    EXPECT_EQ(lines[0], "progress 0.000 Getting ready");
    // Two app files in archive order; the last one written brings the share to 0.850.
    EXPECT_TRUE(lines[1].starts_with("progress 0.") && lines[1].ends_with(" Copying files")) << lines[1];
    EXPECT_EQ(lines[2], "progress 0.850 Copying files");
    EXPECT_EQ(lines[3], "progress 0.900 Adding shortcuts");
    EXPECT_EQ(lines[4], "progress 0.950 Finishing up");
    EXPECT_EQ(lines[5], "progress 1.000 Finishing up");
    EXPECT_EQ(lines[6], last);
    EXPECT_EQ(lines[7], "<end>") << "one line too many";
}

std::string with_end(const std::string& out) {
    return out + "<end>\n";
}

TEST_F(ProgramTest, AHeadlessUpdateInstallsAndSaysWhereTheAppLanded) {
    const fs::path installer = make_installer("Demo-Setup");
    const RunResult result = run(installer, {"--update"});
    EXPECT_EQ(result.status, 0);
    const std::string done = "done " + path_to_utf8(user_folder() / "bin" / "app.exe");
    expect_install_output(with_end(result.out), done);
    EXPECT_TRUE(fs::is_regular_file(user_folder() / "bin" / "app.exe"));
    EXPECT_EQ(read_text(user_folder() / "readme.txt"), "hello");
    EXPECT_TRUE(fs::is_regular_file(user_folder() / "Uninstall.exe"));
    const std::string list = read_text(user_folder() / ".kavrel" / "files");
    EXPECT_NE(list.find("bin/app.exe"), std::string::npos) << list;
    EXPECT_NE(list.find("readme.txt"), std::string::npos) << list;
    ASSERT_TRUE(registered());
    EXPECT_FALSE(registered()->per_machine);
    EXPECT_TRUE(fs::exists(shortcut(Scope::PerUser)));

    // Run again it updates the same folder.
    const RunResult again = run(installer, {"--update"});
    EXPECT_EQ(again.status, 0);
    expect_install_output(with_end(again.out), done);
}

TEST_F(ProgramTest, LaunchStartsTheAppInItsOwnFolder) {
    const fs::path installer = make_installer("Demo-Setup");
    const RunResult result = run(installer, {"--launch", "--update"});
    EXPECT_EQ(result.status, 0) << result.out;
    const fs::path marker = user_folder() / "bin" / "launched.txt";
    ASSERT_TRUE(eventually([&] { return fs::exists(marker) && !read_text(marker).empty(); }));
    EXPECT_TRUE(fs::equivalent(bundle::path_from_utf8(read_text(marker)), user_folder() / "bin"))
        << read_text(marker);
}

// The Windows program is a GUI program: its lines reach a file and a pipe all the same, byte for
// byte, with the same exit statuses, and nothing else is written (the pipe takes standard error too).
TEST_F(ProgramTest, TheHeadlessLinesAreTheSameInAFileAndAPipe) {
    using kavrel::testing::Output;
    const fs::path installer = make_installer("Demo-Setup");
    const std::string done = "done " + path_to_utf8(user_folder() / "bin" / "app.exe");
    for (const Output output : {Output::File, Output::Pipe, Output::File}) {
        SCOPED_TRACE(output == Output::File ? "file" : "pipe");
        const RunResult result = run(installer, {"--update"}, {}, std::nullopt, output);
        EXPECT_EQ(result.status, 0);
        expect_install_output(with_end(result.out), done);
    }

    // A failed update: a plain file stands where the folder goes.
    remove_demo();
    fs::create_directories(user_folder().parent_path());
    write_text(user_folder(), "in the way");
    const RunResult in_file = run(installer, {"--update"}, {}, std::nullopt, Output::File);
    const RunResult in_pipe = run(installer, {"--update"}, {}, std::nullopt, Output::Pipe);
    EXPECT_EQ(in_file.status, 1);
    EXPECT_EQ(in_pipe.status, 1);
    EXPECT_EQ(in_pipe.out, in_file.out);
    const auto lines = lines_of(in_file.out);
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(lines.back().starts_with("error ")) << in_file.out;
    fs::remove(user_folder());
}

// Started with no standard handles at all, as a double-click starts it (no console to attach to):
// the lines go nowhere and the update does its work, with its exit statuses.
TEST_F(ProgramTest, WithNoStandardHandlesTheHeadlessModesKeepTheirStatuses) {
    using kavrel::testing::Output;
    const fs::path installer = make_installer("Demo-Setup");
    RunResult result = run(installer, {"--update"}, {}, std::nullopt, Output::None);
    EXPECT_EQ(result.status, 0);
    EXPECT_TRUE(fs::is_regular_file(user_folder() / "bin" / "app.exe"));
    EXPECT_TRUE(registered());

    result = run_as_user(user_folder() / "Uninstall.exe", {"--quiet"}, {}, Output::None);
    EXPECT_EQ(result.status, 0);
    ASSERT_TRUE(eventually([&] { return !fs::exists(user_folder()); }));
    EXPECT_FALSE(registered());

    fs::create_directories(user_folder().parent_path());
    write_text(user_folder(), "in the way");
    result = run(installer, {"--update"}, {}, std::nullopt, Output::None);
    EXPECT_EQ(result.status, 1);
    fs::remove(user_folder());
}

// A window that can't open, with nowhere to write its reason: the message box it then tries fails
// at once without a display, and the status is the same as with standard error.
TEST_F(ProgramTest, AWindowThatCannotOpenWithNowhereToWriteStillEndsWithAFailure) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows always has its own video driver";
#endif
    const RunResult result = run(
        kProgram, {}, {{"SDL_VIDEODRIVER", "no-such-video-driver"}, {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}},
        std::nullopt, kavrel::testing::Output::None);
    EXPECT_EQ(result.status, 1);
}

TEST_F(ProgramTest, TheElevatedChildReportsThroughTheFileItWasGiven) {
    const fs::path installer = make_installer("Demo-Setup");
    const fs::path report = temp / "kavrel-report-1-1.txt";
    write_text(report, "");
    fs::permissions(report, fs::perms::all);

    const RunResult child =
        run(installer, {"--elevated", "install", "--dir", path_to_utf8(machine_folder()), "--report",
                        path_to_utf8(report), "--digest", digest_of(installer)});
    EXPECT_EQ(child.status, 0);
    EXPECT_EQ(child.out, "");
    expect_install_output(with_end(read_text(report)),
                          "done " + path_to_utf8(machine_folder() / "bin" / "app.exe"));
    ASSERT_TRUE(registered());
    EXPECT_TRUE(registered()->per_machine);
    EXPECT_TRUE(fs::exists(shortcut(Scope::PerMachine)));
}

TEST_F(ProgramTest, TheElevatedChildWithoutItsReportFileDoesNothing) {
    const fs::path installer = make_installer("Demo-Setup");
    const RunResult child =
        run(installer, {"--elevated", "install", "--dir", path_to_utf8(machine_folder()), "--report",
                        path_to_utf8(temp / "gone.txt"), "--digest", digest_of(installer)});
    EXPECT_EQ(child.status, 2);
    EXPECT_EQ(child.out, "");
    EXPECT_FALSE(fs::exists(machine_folder()));
    EXPECT_FALSE(fs::exists(temp / "gone.txt"));
    EXPECT_FALSE(registered());
}

class ElevatedProgramTest : public ProgramTest {
  protected:
    // Registers the app for everyone, as an administrator would have installed it.
    fs::path install_for_everyone() {
        const fs::path installer = make_installer("Demo-Setup-Everyone", "all_users = \"yes\"\n");
        const RunResult first = run(installer, {"--update"}, {{"KAVREL_HOST_ADMIN", "1"}});
        EXPECT_EQ(first.status, 0) << first.out;
        EXPECT_TRUE(registered() && registered()->per_machine);
        return installer;
    }
};

TEST_F(ElevatedProgramTest, AnUpdateForEveryoneRunsTheChildAndEchoesItsProgress) {
    const fs::path installer = install_for_everyone();
    // The echoed lines are the same in a file and in a pipe, which also takes standard error.
    for (const auto output : {kavrel::testing::Output::File, kavrel::testing::Output::Pipe}) {
        const RunResult result = run(installer, {"--update"}, {}, std::nullopt, output);
        EXPECT_EQ(result.status, 0);
        expect_install_output(with_end(result.out),
                              "done " + path_to_utf8(machine_folder() / "bin" / "app.exe"));
        EXPECT_EQ(temp_entries("kavrel-report-"), std::vector<std::string>{});
    }
}

TEST_F(ElevatedProgramTest, ADeclinedPromptIsTheOnlyLine) {
#ifdef _WIN32
    GTEST_SKIP() << "Wine always reports an administrator, so no elevation is ever asked for";
#endif
    const fs::path installer = install_for_everyone();
    const RunResult result = run(installer, {"--update"}, {{"KAVREL_HOST_ELEVATION", "decline"}});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "error Installing for everyone needs an administrator's permission.\n");
    EXPECT_EQ(temp_entries("kavrel-report-"), std::vector<std::string>{});
}

TEST_F(ElevatedProgramTest, AChildThatDiesMidwayStoppedWithoutFinishing) {
#ifdef _WIN32
    GTEST_SKIP() << "Wine always reports an administrator, so no elevated child is started";
#endif
    const fs::path installer = install_for_everyone();
    // The child's first big write exceeds the limit and ends it by signal, before any final line.
    const RunResult result = run(installer, {"--update"}, {}, 64 * 1024);
    EXPECT_EQ(result.status, 1);
    const auto lines = lines_of(result.out);
    ASSERT_GE(lines.size(), 2u) << result.out;
    EXPECT_EQ(lines.front(), "progress 0.000 Getting ready");
    EXPECT_EQ(lines.back(), "error the administrator part stopped without finishing");
}

TEST_F(ElevatedProgramTest, AQuietUninstallForEveryoneGoesThroughTheChild) {
    install_for_everyone();
    const RunResult result = run_as_user(machine_folder() / "Uninstall.exe", {"--quiet"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "");
    EXPECT_TRUE(
        eventually([&] { return !fs::exists(machine_folder()) && temp_entries("kavrel-report-").empty(); }));
    EXPECT_FALSE(registered());
    if (self_removal_works()) {
        EXPECT_TRUE(eventually([&] { return temp_entries("kavrel-uninstall-").empty(); }));
    }
}

// An administrator's uninstall works in place: a copy in the user's temporary folder, whose folders
// the user may rename and replace, would be what runs with the administrator's rights.
TEST_F(ElevatedProgramTest, AnAdministratorsUninstallMakesNoCopyInTheTemporaryFolder) {
    install_for_everyone();
    const RunResult result =
        run(machine_folder() / "Uninstall.exe", {"--quiet"}, {{"KAVREL_HOST_ADMIN", "1"}});
    EXPECT_EQ(result.status, 0);
    // Done when the program has ended, by the program itself.
    EXPECT_EQ(temp_entries("kavrel-uninstall-"), std::vector<std::string>{});
    EXPECT_FALSE(registered());
    EXPECT_FALSE(fs::exists(machine_folder() / "bin" / "app.exe"));
    EXPECT_FALSE(fs::exists(shortcut(Scope::PerMachine)));
    if (self_removal_works()) {
        EXPECT_TRUE(eventually([&] { return !fs::exists(machine_folder()); }));
    }
}

// Holds a file open as a running program holds its files: it can't be deleted meanwhile.
class HeldOpen {
  public:
    explicit HeldOpen(const fs::path& path) {
#ifdef _WIN32
        handle_ = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle_ == INVALID_HANDLE_VALUE) {
            ADD_FAILURE() << "can't hold " << path;
        }
#else
        fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd_ < 0 || ::flock(fd_, LOCK_SH) != 0) {
            ADD_FAILURE() << "can't hold " << path;
        }
#endif
    }
    ~HeldOpen() {
#ifdef _WIN32
        if (handle_ != INVALID_HANDLE_VALUE) {
            ::CloseHandle(handle_);
        }
#else
        if (fd_ >= 0) {
            ::close(fd_);
        }
#endif
    }
    HeldOpen(const HeldOpen&) = delete;
    HeldOpen& operator=(const HeldOpen&) = delete;

  private:
#ifdef _WIN32
    HANDLE handle_ = INVALID_HANDLE_VALUE;
#else
    int fd_ = -1;
#endif
};

// A file held while the app is removed stays listed, with the uninstaller: the quiet uninstall (and
// on the host the elevated child it goes through) fails naming it, and a later one removes the rest.
TEST_F(ElevatedProgramTest, WhatAQuietUninstallCantRemoveStaysListedAndIsReported) {
    install_for_everyone();
    {
        HeldOpen held(machine_folder() / "readme.txt");
        // Given its folder, it works in place (else it would hand the work to a copy and end at once).
        const RunResult result =
            run(machine_folder() / "Uninstall.exe", {"--quiet", "--from", path_to_utf8(machine_folder())});
        EXPECT_EQ(result.status, 1);
        EXPECT_TRUE(
            result.out.starts_with("error ") &&
            result.out.ends_with("readme.txt is in use. Close the programs using it, then try again.\n"))
            << result.out;
        EXPECT_EQ(lines_of(result.out).size(), 1u) << result.out;
        EXPECT_EQ(read_text(machine_folder() / ".kavrel" / "files"), "readme.txt");
        EXPECT_TRUE(fs::is_regular_file(machine_folder() / "Uninstall.exe"));
        EXPECT_FALSE(fs::exists(machine_folder() / "bin" / "app.exe"));
    }
    const RunResult again =
        run(machine_folder() / "Uninstall.exe", {"--quiet", "--from", path_to_utf8(machine_folder())});
    EXPECT_EQ(again.status, 0) << again.out;
    EXPECT_EQ(again.out, "");
    EXPECT_FALSE(fs::exists(machine_folder() / "readme.txt"));
    EXPECT_FALSE(fs::exists(machine_folder() / ".kavrel"));
}

// An update that renames the app moves its shortcut: the old name's goes, and the uninstall then
// finds the only one there is.
TEST_F(ProgramTest, AnUpdateThatRenamesTheAppMovesItsShortcut) {
    ASSERT_EQ(run(make_installer("Demo-Setup"), {"--update"}).status, 0);
    ASSERT_TRUE(fs::exists(shortcut(Scope::PerUser)));
    std::string renamed(kManifest);
    renamed.replace(renamed.find("name = \"Demo\""), 13, "name = \"Demo Renamed\"");
    const RunResult update = run(make_installer("Demo-Renamed-Setup", "", renamed), {"--update"});
    EXPECT_EQ(update.status, 0) << update.out;
    const fs::path renamed_shortcut = shortcut(Scope::PerUser).parent_path() / "Demo Renamed.lnk";
    EXPECT_FALSE(fs::exists(shortcut(Scope::PerUser)));
    EXPECT_TRUE(fs::exists(renamed_shortcut));
    ASSERT_TRUE(registered());
    EXPECT_EQ(registered()->name, "Demo Renamed");
    EXPECT_TRUE(fs::is_regular_file(user_folder() / "bin" / "app.exe"));  // the registered folder

    const RunResult removed =
        run(user_folder() / "Uninstall.exe", {"--quiet", "--from", path_to_utf8(user_folder())});
    EXPECT_EQ(removed.status, 0) << removed.out;
    EXPECT_FALSE(fs::exists(renamed_shortcut));
    EXPECT_FALSE(fs::exists(shortcut(Scope::PerUser)));
}

// An elevated program ignores the test seam, whose script would drive its window (file dialogs
// included) with an administrator's rights, and says so in one line; an ordinary one reads it.
TEST_F(ProgramTest, AnElevatedProgramIgnoresTheTestSeam) {
    const fs::path installer = make_installer("Demo-Setup");
    const fs::path script = scratch / "script.txt";
    write_text(script, "click Close\n");
    fs::permissions(script, fs::perms::all);
    std::map<std::string, std::string> environment = {{"UI_TEST_SCRIPT", path_to_utf8(script)},
                                                      {"SDL_VIDEODRIVER", "no-such-video-driver"},
                                                      {"TMP", path_to_utf8(temp)},
                                                      {"TEMP", path_to_utf8(temp)},
                                                      {"TMPDIR", path_to_utf8(temp)},
                                                      {"KAVREL_HOST_ROOT", path_to_utf8(root)}};
    // One line names the script (in the system's own spelling of its path).
    const std::string line = "kavrel: running elevated, the test script ";
#ifdef _WIN32
    if (!kavrel::process_is_elevated()) {
        GTEST_SKIP() << "the tests run unelevated, so nothing they start is elevated";
    }
#endif
    // Elevated: the host's stand-in, or the test's own token under Wine; ordinary: neither.
    const auto started = [&](bool elevated) {
        auto variables = environment;
        if (elevated) {
            variables.emplace("KAVREL_HOST_ADMIN", "1");
        }
        return kavrel::testing::run_program(installer, {},
                                            RunOptions{.environment = variables,
                                                       .file_size_limit = std::nullopt,
                                                       .output = kavrel::testing::Output::Pipe,
                                                       .unelevated = !elevated});
    };
    const RunResult elevated = started(true);
    const std::size_t found = elevated.out.find(line);
    ASSERT_NE(found, std::string::npos) << elevated.out;
    EXPECT_NE(elevated.out.find("script.txt is ignored", found), std::string::npos) << elevated.out;
    EXPECT_EQ(elevated.out.find(line, found + 1), std::string::npos) << "said more than once";

    const RunResult ordinary = started(false);
    EXPECT_EQ(ordinary.out.find("is ignored"), std::string::npos) << ordinary.out;
}

// The elevated child runs as administrator: the environment must not choose what it installs.
TEST_F(ProgramTest, AnElevatedChildInstallsItsOwnBundleWhateverKavrelBundleSays) {
    const fs::path installer = make_installer("Demo-Setup");
    const fs::path other = make_installer("Other-Setup", "publisher = \"Someone Else\"\n");
    // Pointed at another bundle and given that bundle's digest: refused, nothing installed. Each
    // run gets an empty report file, as its parent would make it.
    int runs = 0;
    auto with_digest = [&](const fs::path& of) {
        ++runs;
        const fs::path report = temp / ("kavrel-report-1-" + std::to_string(runs) + ".txt");
        write_text(report, "");
        fs::permissions(report, fs::perms::all);
        return std::vector<std::string>{
            "--elevated",         "install",  "--dir",      path_to_utf8(machine_folder()), "--report",
            path_to_utf8(report), "--digest", digest_of(of)};
    };
    RunResult child = run(installer, with_digest(other), {{"KAVREL_BUNDLE", path_to_utf8(other)}});
    EXPECT_EQ(child.status, 2);
    EXPECT_FALSE(fs::exists(machine_folder()));
    EXPECT_FALSE(registered());

    child = run(installer, with_digest(installer), {{"KAVREL_BUNDLE", path_to_utf8(other)}});
    EXPECT_EQ(child.status, 0);
    ASSERT_TRUE(registered());
    EXPECT_EQ(registered()->publisher, std::nullopt) << "the other bundle was installed";
    EXPECT_EQ(read_text(machine_folder() / "Uninstall.exe").find("Someone Else"), std::string::npos);
}

// "Run as administrator", or an elevated console's "--update": the bundle file the environment
// names would be installed with an administrator's rights. An elevated program installs its own,
// and says in one line which file it ignored; an ordinary one still takes the variable.
TEST_F(ElevatedProgramTest, AnElevatedUpdateIgnoresKavrelBundle) {
    const fs::path installer = make_installer("Demo-Setup-Everyone", "all_users = \"yes\"\n");
    const fs::path other = make_installer("Other-Setup", "publisher = \"Someone Else\"\n");
    const RunResult result =
        run(installer, {"--update"}, {{"KAVREL_HOST_ADMIN", "1"}, {"KAVREL_BUNDLE", path_to_utf8(other)}},
            std::nullopt, kavrel::testing::Output::Pipe);
    EXPECT_EQ(result.status, 0) << result.out;
    const std::string line = "kavrel: running elevated, the bundle file ";
    const std::size_t found = result.out.find(line);
    ASSERT_NE(found, std::string::npos) << result.out;
    EXPECT_NE(result.out.find("Other-Setup.exe is ignored", found), std::string::npos) << result.out;
    EXPECT_EQ(result.out.find(line, found + 1), std::string::npos) << "said more than once";
    ASSERT_TRUE(registered());
    EXPECT_TRUE(registered()->per_machine);
    EXPECT_EQ(registered()->publisher, std::nullopt) << "the other bundle was installed";

#ifndef _WIN32
    // Wine makes every process elevated.
    remove_demo();
    const RunResult ordinary = run(installer, {"--update"}, {{"KAVREL_BUNDLE", path_to_utf8(other)}},
                                   std::nullopt, kavrel::testing::Output::Pipe);
    EXPECT_EQ(ordinary.status, 0) << ordinary.out;
    EXPECT_EQ(ordinary.out.find("is ignored"), std::string::npos) << ordinary.out;
    ASSERT_TRUE(registered());
    EXPECT_EQ(registered()->publisher, "Someone Else");
#endif
}

#ifdef _WIN32
// Started from a command prompt: this test process stands in for it with a console of its own, and
// starts the program as cmd starts a GUI program, with no standard handles. The program attaches
// to that console and writes its lines there.
TEST_F(ProgramTest, StartedFromAConsoleTheLinesGoToThatConsole) {
    const fs::path installer = make_installer("Demo-Setup");
    // The console takes over this process's standard handles; the test's own output keeps its own.
    const HANDLE saved[] = {GetStdHandle(STD_INPUT_HANDLE), GetStdHandle(STD_OUTPUT_HANDLE),
                            GetStdHandle(STD_ERROR_HANDLE)};
    FreeConsole();
    if (!AllocConsole()) {
        GTEST_SKIP() << "no console can be made here (error " << GetLastError() << ")";
    }
    const HANDLE screen = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    const auto restore = [&] {
        CloseHandle(screen);
        FreeConsole();
        SetStdHandle(STD_INPUT_HANDLE, saved[0]);
        SetStdHandle(STD_OUTPUT_HANDLE, saved[1]);
        SetStdHandle(STD_ERROR_HANDLE, saved[2]);
    };
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(screen, &info)) {
        // Wine without a display gives a console with no screen buffer to read back.
        restore();
        GTEST_SKIP() << "this console's screen can't be read back (error " << GetLastError() << ")";
    }
    constexpr SHORT kWidth = 400;
    constexpr SHORT kRows = 60;
    SetConsoleScreenBufferSize(screen, COORD{kWidth, kRows});
    const RunResult result = run(installer, {"--update"}, {}, std::nullopt, kavrel::testing::Output::None);
    std::string shown;
    for (SHORT row = 0; row < kRows; ++row) {
        wchar_t text[kWidth];
        DWORD read = 0;
        if (!ReadConsoleOutputCharacterW(screen, text, kWidth, COORD{0, row}, &read)) {
            break;
        }
        std::wstring line(text, read);
        line.erase(line.find_last_not_of(L' ') + 1);
        if (!line.empty()) {
            shown += bundle::utf8_from_wide(line) + "\n";
        }
    }
    restore();
    EXPECT_EQ(result.status, 0);
    expect_install_output(with_end(shown), "done " + path_to_utf8(user_folder() / "bin" / "app.exe"));
}

// A DLL planted beside the downloaded installer, in the install folder or in the temporary folder
// is never loaded: Wine is told to prefer such a copy over its own, as Windows would for a DLL that
// is not one of its known DLLs.
// A distributor signs the packed installer: the certificate table then follows the bundle. The
// signed file updates, its elevated child checks the digest of the file it was started from, the
// uninstaller it leaves works, and a signed file cut short is damaged.
TEST_F(ProgramTest, ASignedInstallerStillCarriesItsBundle) {
    const auto signed_file = signed_installer(make_installer("Demo-Setup"), scratch / "signing");
    if (!signed_file) {
        GTEST_SKIP() << "osslsigncode can't run here";
    }
    const RunResult update = run(*signed_file, {"--update"});
    EXPECT_EQ(update.status, 0) << update.out;
    EXPECT_TRUE(update.out.ends_with("done " + path_to_utf8(user_folder() / "bin" / "app.exe") + "\n"))
        << update.out;
    EXPECT_EQ(run_as_user(user_folder() / "Uninstall.exe", {"--quiet"}).status, 0);
    // The whole folder: the detached uninstaller is done with it, so it removes nothing of the next test's.
    EXPECT_TRUE(eventually([&] { return !fs::exists(user_folder()); }));

    const auto child = [&](const fs::path& program, const std::string& digest, const std::string& name) {
        const fs::path report = temp / name;
        write_text(report, "");
        const RunResult result =
            run(program, {"--elevated", "install", "--dir", path_to_utf8(machine_folder()), "--report",
                          path_to_utf8(report), "--digest", digest});
        return std::pair(result.status, read_text(report));
    };
    const auto [refused, refused_lines] =
        child(*signed_file, digest_of(make_installer("Demo-Setup")), "kavrel-report-1-1.txt");
    EXPECT_EQ(refused, 2) << "the unsigned file's digest passed for the signed one's";
    EXPECT_FALSE(fs::exists(machine_folder()));
    const auto [status, lines] = child(*signed_file, digest_of(*signed_file), "kavrel-report-1-2.txt");
    EXPECT_EQ(status, 0) << lines;
    EXPECT_TRUE(fs::exists(machine_folder() / "bin" / "app.exe"));

    const std::string whole = read_text(*signed_file);
    const fs::path cut = scratch / "cut.exe";
    write_text(cut, whole.substr(0, whole.size() - 100));
    const auto [cut_status, cut_lines] = child(cut, digest_of(*signed_file), "kavrel-report-1-3.txt");
    EXPECT_EQ(cut_status, 1);
    EXPECT_EQ(cut_lines, "error the setup file is damaged: the signature is cut off. Download it again.\n");
}

// The manifests Windows reads from both programs: run as their invoker, for Windows 10 and later,
// with paths longer than MAX_PATH.
TEST(ProgramManifest, BothProgramsRunAsInvokerWithLongPaths) {
    for (const fs::path& program : {kProgram, kPack}) {
        SCOPED_TRACE(path_to_utf8(program));
        const HMODULE module = ::LoadLibraryExW(program.c_str(), nullptr,
                                                LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
        ASSERT_NE(module, nullptr);
        const HRSRC found =
            ::FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));  // RT_MANIFEST
        ASSERT_NE(found, nullptr) << "no manifest";
        const auto* bytes = static_cast<const char*>(::LockResource(::LoadResource(module, found)));
        const std::string manifest(bytes, ::SizeofResource(module, found));
        ::FreeLibrary(module);
        for (const std::string_view part :
             {std::string_view("<requestedExecutionLevel level=\"asInvoker\" uiAccess=\"false\"/>"),
              std::string_view("<supportedOS Id=\"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}\"/>"),
              std::string_view(
                  "<longPathAware xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">"
                  "true</longPathAware>")}) {
            EXPECT_NE(manifest.find(part), std::string::npos) << part;
        }
    }
}

TEST_F(ProgramTest, APlantedSystemDllNeverRuns) {
    const fs::path planted = KAVREL_TEST_PLANTED_DLL;
    const fs::path downloads = scratch / "downloads";
    fs::create_directories(downloads);
    const fs::path installer = downloads / "Demo-Setup.exe";
    fs::copy_file(make_installer("Demo-Setup"), installer);
    std::vector<fs::path> plants = {downloads / "bcrypt.dll", temp / "bcrypt.dll"};
    for (const fs::path& plant : plants) {
        fs::copy_file(planted, plant);
    }
    // The stand-in works: loaded on purpose (under a name Wine has no DLL of its own for), it
    // leaves its mark.
    fs::copy_file(planted, scratch / "control.dll");
    const HMODULE loaded = LoadLibraryW((scratch / "control.dll").c_str());
    ASSERT_NE(loaded, nullptr);
    FreeLibrary(loaded);
    ASSERT_TRUE(fs::exists(scratch / "control.dll.ran"));

    const std::map<std::string, std::string> prefer_native = {
        {"WINEDLLOVERRIDES", "bcrypt=n,b;mscoree,mshtml="}};
    const auto marks = [&] {
        std::vector<std::string> found;
        for (const fs::path& plant : plants) {
            if (fs::exists(fs::path(plant) += ".ran")) {
                found.push_back(path_to_utf8(plant));
            }
        }
        return found;
    };

    RunResult result = run(installer, {"--update"}, prefer_native);
    EXPECT_EQ(result.status, 0) << result.out;
    plants.push_back(user_folder() / "bcrypt.dll");
    fs::copy_file(planted, plants.back());

    const fs::path report = temp / "kavrel-report-1-1.txt";
    write_text(report, "");
    result = run(installer,
                 {"--elevated", "install", "--dir", path_to_utf8(machine_folder()), "--report",
                  path_to_utf8(report), "--digest", digest_of(installer)},
                 prefer_native);
    EXPECT_EQ(result.status, 0) << read_text(report);

    result = run_as_user(user_folder() / "Uninstall.exe", {"--quiet"}, prefer_native);
    EXPECT_EQ(result.status, 0);
    // Everything but the plant, which the uninstaller leaves: the detached uninstaller is done
    // with the folder, so it removes nothing of the next test's.
    EXPECT_TRUE(eventually([&] {
        std::error_code error;
        for (auto it = fs::directory_iterator(user_folder(), error); !error && it != fs::directory_iterator();
             it.increment(error)) {
            if (it->path().filename() != plants.back().filename()) {
                return false;
            }
        }
        return true;
    }));
    EXPECT_EQ(marks(), std::vector<std::string>{});
}
#endif

}  // namespace
}  // namespace kavrel
