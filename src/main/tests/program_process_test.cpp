// Process tests: installers made by kavrel-pack from the built program and a small app, run as their
// own processes under a scratch host root, checked by standard output, exit status and the files.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "kavrel-bundle/src/paths.hpp"
#include "src/elevate/own_bundle.hpp"
#include "src/tests/program_runner.hpp"
#include "src/tests/scratch_folder.hpp"

#ifdef _WIN32
#include <windows.h>

#include "kavrel-bundle/src/windows_system.hpp"
#else
#include <stdlib.h>

#include "kavrel-bundle/src/host_system.hpp"
#endif

namespace kavrel {
namespace {

namespace fs = std::filesystem;
using bundle::path_to_utf8;
using bundle::Scope;
using testing::eventually;
using testing::read_text;
using testing::RunOptions;
using testing::RunResult;
using testing::write_text;

// The built programs, where the programs started here can reach them (see program_runner.hpp). The app
// is only copied by the tests themselves.
const fs::path kProgram = testing::reachable_program(KAVREL_TEST_PROGRAM);
const fs::path kPack = testing::reachable_program(KAVREL_TEST_PACK);
const fs::path kApp = KAVREL_TEST_APP;

constexpr std::string_view kManifest = R"(id = "demo"
name = "Demo"
version = "1.0.0"
exe = "bin/app.exe"
tagline = "A small app for the tests"
)";
constexpr std::string_view kShortcuts = R"(
[shortcuts]
start_menu = "yes"
desktop = "no"
)";

// The programs run in the system the tests look at: the Wine prefix's own on Windows (Wine always
// reports an administrator), a host world under a scratch root otherwise.
#ifdef _WIN32
using World = bundle::WindowsSystem;
#else
using World = bundle::HostSystem;
#endif

class ProgramTest : public ::testing::Test {
  protected:
    ProgramTest() {
        for (const fs::path& folder : {scratch.path(), root, temp}) {
            fs::create_directories(folder);
            // The program may run as another user (see program_runner.hpp).
            fs::permissions(folder, fs::perms::all);
        }
#ifndef _WIN32
        ::setenv("KAVREL_HOST_ROOT", root.c_str(), 1);
#endif
        remove_demo();
    }
    ~ProgramTest() override {
        remove_demo();
#ifndef _WIN32
        ::unsetenv("KAVREL_HOST_ROOT");
#endif
    }

    // What an earlier test may have left in a system that outlives the test (the Wine prefix).
    void remove_demo() const {
        std::error_code ignored;
        for (const Scope scope : {Scope::PerUser, Scope::PerMachine}) {
            (void)world.delete_uninstall_entry("demo", scope);
            if (const auto programs = world.programs_dir(scope)) {
                fs::remove_all(*programs / "Demo", ignored);
            }
            if (const auto start_menu = world.start_menu_dir(scope)) {
                fs::remove(*start_menu / "Demo.lnk", ignored);
            }
        }
    }

    // An installer for the demo app: the built program with a bundle of the test app. Packing the
    // program is the slow part of these tests, so each kind is made once and shared.
    static fs::path make_installer(std::string_view name, std::string_view extra_manifest = "") {
        static testing::ScratchFolder shared;
        static std::map<std::string, fs::path, std::less<>> made;
        if (const auto found = made.find(name); found != made.end()) {
            return found->second;
        }
        fs::permissions(shared.path(), fs::perms::all);
        const fs::path source = shared / (std::string(name) + "-source");
        fs::create_directories(source / "app" / "bin");
        fs::copy_file(kApp, source / "app" / "bin" / "app.exe", fs::copy_options::overwrite_existing);
        write_text(source / "app" / "readme.txt", "hello");
        write_text(source / "kavrel.toml",
                   std::string(kManifest) + std::string(extra_manifest) + std::string(kShortcuts));
        const fs::path installer = shared / (std::string(name) + ".exe");
        const RunResult packed = testing::run_program(
            kPack,
            {"--program", path_to_utf8(kProgram), "--app", path_to_utf8(source / "app"), "--manifest",
             path_to_utf8(source / "kavrel.toml"), "--stored", "-o", path_to_utf8(installer)},
            {});
        EXPECT_EQ(packed.status, 0) << packed.out;
        made.emplace(std::string(name), installer);
        return installer;
    }

    RunResult run(const fs::path& program, const std::vector<std::string>& arguments,
                  std::map<std::string, std::string> environment = {},
                  std::optional<unsigned long> file_size_limit = std::nullopt) {
#ifdef _WIN32
        environment.emplace("TMP", path_to_utf8(temp));
        environment.emplace("TEMP", path_to_utf8(temp));
#else
        environment.emplace("KAVREL_HOST_ROOT", path_to_utf8(root));
        environment.emplace("TMPDIR", path_to_utf8(temp));
#endif
        return testing::run_program(
            program, arguments, RunOptions{.environment = environment, .file_size_limit = file_size_limit});
    }

    std::vector<std::string> temp_entries(std::string_view prefix) const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(temp)) {
            const std::string name = path_to_utf8(entry.path().filename());
            if (name.starts_with(prefix)) {
                names.push_back(name);
            }
        }
        return names;
    }

    fs::path user_folder() const {
        return world.programs_dir(Scope::PerUser).value() / "Demo";
    }
    fs::path machine_folder() const {
        return world.programs_dir(Scope::PerMachine).value() / "Demo";
    }
    fs::path shortcut(Scope scope) const {
        return world.start_menu_dir(scope).value() / "Demo.lnk";
    }
    std::optional<bundle::UninstallEntry> registered() const {
        return world.read_uninstall_entry("demo");
    }

    World world;
    testing::ScratchFolder scratch;
    fs::path root = scratch / "root";
    fs::path temp = scratch / "temp";
};

// The archive digest that the installer's trailer ends in, as the elevated grammar carries it.
std::string digest_of(const fs::path& installer) {
    const std::string whole = read_text(installer);
    bundle::Sha256Digest digest{};
    if (whole.size() >= digest.size()) {
        std::copy(whole.end() - static_cast<std::ptrdiff_t>(digest.size()), whole.end(), digest.begin());
    }
    return digest_to_hex(digest);
}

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

TEST_F(ProgramTest, ARelativeReportPathIsAnOrdinaryStart) {
    const fs::path installer = make_installer("Demo-Setup");
    const RunResult result =
        run(installer, {"--elevated", "install", "--dir", path_to_utf8(machine_folder()), "--report",
                        "kavrel-report-1-1.txt", "--digest", digest_of(installer)});
    EXPECT_EQ(result.status, 0);
    EXPECT_TRUE(result.out.starts_with("window Install\ntitle Demo Setup\n")) << result.out;
    EXPECT_FALSE(fs::exists(machine_folder()));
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
    const RunResult result = run(installer, {"--update"});
    EXPECT_EQ(result.status, 0);
    expect_install_output(with_end(result.out), "done " + path_to_utf8(machine_folder() / "bin" / "app.exe"));
    EXPECT_EQ(temp_entries("kavrel-report-"), std::vector<std::string>{});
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

// Whether the temporary copy's removal can run here: Wine's PowerShell is a stub that removes nothing.
bool self_removal_works() {
#ifdef _WIN32
    return false;
#else
    return true;
#endif
}

TEST_F(ElevatedProgramTest, AQuietUninstallForEveryoneGoesThroughTheChild) {
    install_for_everyone();
    const RunResult result = run(machine_folder() / "Uninstall.exe", {"--quiet"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "");
    EXPECT_TRUE(
        eventually([&] { return !fs::exists(machine_folder()) && temp_entries("kavrel-report-").empty(); }));
    EXPECT_FALSE(registered());
    if (self_removal_works()) {
        EXPECT_TRUE(eventually([&] { return temp_entries("kavrel-uninstall-").empty(); }));
    }
}

TEST_F(ProgramTest, TheInstalledUninstallerWorksFromATemporaryCopyThatRemovesItself) {
    const fs::path installer = make_installer("Demo-Setup");
    ASSERT_EQ(run(installer, {"--update"}).status, 0);
    const fs::path uninstaller = user_folder() / "Uninstall.exe";

    // Given "--from", even as the last argument, the installed uninstaller makes no copy and never
    // schedules its own deletion.
    const RunResult in_place = run(uninstaller, {"--from"});
    EXPECT_EQ(in_place.status, 0);
    EXPECT_EQ(in_place.out, "window Uninstall\ntitle Uninstall Demo\nfolder " + path_to_utf8(user_folder()) +
                                "\naccent cyan\nscreen Ready\n");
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
        EXPECT_EQ(run(copy, {"--from"}).out, in_place.out);
        EXPECT_EQ(run(old_place, {"--from"}).out, in_place.out);
        ASSERT_TRUE(eventually([&] { return !fs::exists(folder); }));
        // Any deletion scheduled by the other starts would have run by now.
        EXPECT_TRUE(fs::exists(uninstaller));
        EXPECT_TRUE(fs::exists(old_place));
        fs::remove(old_place);
    }

    // Started from the install folder it relaunches a copy, which uninstalls.
    const RunResult quiet = run(uninstaller, {"--quiet"});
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

TEST_F(ProgramTest, WithoutAUsableBundleTheWindowGetsTheReason) {
    const fs::path installer = make_installer("Demo-Setup");
    const std::string whole = read_text(installer);
    const fs::path cut = scratch / "cut.exe";
    write_text(cut, whole.substr(0, whole.size() - 100) + whole.substr(whole.size() - 56));

    struct Case {
        const char* what;
        std::map<std::string, std::string> environment;
        std::vector<std::string> arguments;
        std::string out_start;
    };
    const Case cases[] = {
        {"no bundle", {}, {"--update"}, "window Empty\ntitle Kavrel\naccent cyan\nscreen Ready\n"},
        {"a missing bundle file",
         {{"KAVREL_BUNDLE", path_to_utf8(scratch / "missing.exe")}},
         {"--update"},
         "window Unusable\ntitle Kavrel\nmessage Kavrel can't read itself: "},
        {"a damaged bundle",
         {{"KAVREL_BUNDLE", path_to_utf8(cut)}},
         {},
         "window Unusable\ntitle Kavrel\nmessage the setup file is damaged: "},
        {"another program's bundle",
         {{"KAVREL_BUNDLE", path_to_utf8(installer)}},
         {},
         "window Install\ntitle Demo Setup\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RunResult result = run(kProgram, c.arguments, c.environment);
        EXPECT_EQ(result.status, 0);
        EXPECT_TRUE(result.out.starts_with(c.out_start)) << result.out;
    }
    EXPECT_FALSE(fs::exists(user_folder()));
}

TEST_F(ProgramTest, ABuiltProgramInAFolderOnlyTheTestsCanEnterRunsFromItsReachableCopy) {
    if (!testing::runs_as_other_user()) {
        GTEST_SKIP() << "the programs run as the tests' own user, who can enter every folder of the build";
    }
    // A build in root's home folder: a folder only its owner may enter.
    const fs::path closed = scratch / "home";
    const fs::path built = closed / "build" / kProgram.filename();
    fs::create_directories(built.parent_path());
    fs::copy_file(kProgram, built);
    fs::permissions(closed, fs::perms::owner_all);

    EXPECT_EQ(run(built, {"--update"}).status, 127) << "the program ran from a folder its user cannot enter";
    const fs::path copy = testing::reachable_program(built);
    EXPECT_NE(copy, built);
    EXPECT_EQ(testing::reachable_program(built), copy) << "one copy for each program";
    const RunResult result = run(copy, {"--update"});
    EXPECT_EQ(result.status, 0);
    EXPECT_TRUE(result.out.starts_with("window Empty\n")) << result.out;
}

// The elevated child runs as administrator: the environment must not choose what it installs.
TEST_F(ProgramTest, AnElevatedChildInstallsItsOwnBundleWhateverKavrelBundleSays) {
    const fs::path installer = make_installer("Demo-Setup");
    const fs::path other = make_installer("Other-Setup", "publisher = \"Someone Else\"\n");
    const fs::path report = temp / "kavrel-report-1-1.txt";
    write_text(report, "");
    fs::permissions(report, fs::perms::all);
    const std::vector<std::string> arguments = {
        "--elevated", "install", "--dir", path_to_utf8(machine_folder()), "--report", path_to_utf8(report)};

    // Pointed at another bundle and given that bundle's digest: refused, nothing installed.
    auto with_digest = [&](const fs::path& of) {
        auto all = arguments;
        all.insert(all.end(), {"--digest", digest_of(of)});
        return all;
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

#ifdef _WIN32
// A DLL planted beside the downloaded installer, in the install folder or in the temporary folder
// is never loaded: Wine is told to prefer such a copy over its own, as Windows would for a DLL that
// is not one of its known DLLs.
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

    result = run(user_folder() / "Uninstall.exe", {"--quiet"}, prefer_native);
    EXPECT_EQ(result.status, 0);
    EXPECT_TRUE(eventually([&] { return !fs::exists(user_folder() / "bin"); }));
    EXPECT_EQ(marks(), std::vector<std::string>{});
}
#endif

}  // namespace
}  // namespace kavrel
