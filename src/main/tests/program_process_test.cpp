// Process tests: installers made by kavrel-pack from the built program and a small app, run as their
// own processes under a scratch host root, checked by standard output, exit status and the files.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "kavrel-bundle/src/paths.hpp"
#include "src/tests/program_runner.hpp"
#include "src/tests/scratch_folder.hpp"

namespace kavrel {
namespace {

namespace fs = std::filesystem;
using testing::eventually;
using testing::read_text;
using testing::RunOptions;
using testing::RunResult;
using testing::write_text;

const fs::path kProgram = KAVREL_TEST_PROGRAM;
const fs::path kPack = KAVREL_TEST_PACK;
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

class ProgramTest : public ::testing::Test {
  protected:
    ProgramTest() {
        for (const fs::path& folder : {scratch.path(), root, temp}) {
            fs::create_directories(folder);
            // The program may run as another user (see program_runner.hpp).
            fs::permissions(folder, fs::perms::all);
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
            {"--program", kProgram.string(), "--app", (source / "app").string(), "--manifest",
             (source / "kavrel.toml").string(), "--stored", "-o", installer.string()},
            {});
        EXPECT_EQ(packed.status, 0) << packed.out;
        made.emplace(std::string(name), installer);
        return installer;
    }

    RunResult run(const fs::path& program, const std::vector<std::string>& arguments,
                  std::map<std::string, std::string> environment = {},
                  std::optional<unsigned long> file_size_limit = std::nullopt) {
        environment.emplace("KAVREL_HOST_ROOT", root.string());
        environment.emplace("TMPDIR", temp.string());
        return testing::run_program(
            program, arguments, RunOptions{.environment = environment, .file_size_limit = file_size_limit});
    }

    std::vector<std::string> temp_entries(std::string_view prefix) const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(temp)) {
            const std::string name = entry.path().filename().string();
            if (name.starts_with(prefix)) {
                names.push_back(name);
            }
        }
        return names;
    }

    fs::path user_folder() const { return root / "programs" / "user" / "Demo"; }
    fs::path machine_folder() const { return root / "programs" / "machine" / "Demo"; }

    testing::ScratchFolder scratch;
    fs::path root = scratch / "root";
    fs::path temp = scratch / "temp";
};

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
    expect_install_output(with_end(result.out), "done " + (user_folder() / "bin" / "app.exe").string());
    EXPECT_TRUE(fs::is_regular_file(user_folder() / "bin" / "app.exe"));
    EXPECT_EQ(read_text(user_folder() / "readme.txt"), "hello");
    EXPECT_TRUE(fs::is_regular_file(user_folder() / "Uninstall.exe"));
    const std::string list = read_text(user_folder() / ".kavrel" / "files");
    EXPECT_NE(list.find("bin/app.exe"), std::string::npos) << list;
    EXPECT_NE(list.find("readme.txt"), std::string::npos) << list;
    EXPECT_TRUE(fs::exists(root / "registry" / "user" / "demo.json"));

    // Run again it updates the same folder.
    const RunResult again = run(installer, {"--update"});
    EXPECT_EQ(again.status, 0);
    expect_install_output(with_end(again.out), "done " + (user_folder() / "bin" / "app.exe").string());
}

TEST_F(ProgramTest, LaunchStartsTheAppInItsOwnFolder) {
    const fs::path installer = make_installer("Demo-Setup");
    const RunResult result = run(installer, {"--launch", "--update"});
    EXPECT_EQ(result.status, 0) << result.out;
    const fs::path marker = user_folder() / "bin" / "launched.txt";
    ASSERT_TRUE(eventually([&] { return fs::exists(marker) && !read_text(marker).empty(); }));
    EXPECT_EQ(fs::path(read_text(marker)), user_folder() / "bin");
}

TEST_F(ProgramTest, TheElevatedChildReportsThroughTheFileItWasGiven) {
    const fs::path installer = make_installer("Demo-Setup");
    const fs::path folder = root / "programs" / "machine" / "Demo";
    const fs::path report = temp / "kavrel-report-1-1.txt";
    write_text(report, "");
    fs::permissions(report, fs::perms::all);

    const RunResult child =
        run(installer, {"--elevated", "install", "--dir", folder.string(), "--report", report.string()});
    EXPECT_EQ(child.status, 0);
    EXPECT_EQ(child.out, "");
    expect_install_output(with_end(read_text(report)), "done " + (folder / "bin" / "app.exe").string());
    EXPECT_TRUE(fs::exists(root / "registry" / "machine" / "demo.json"));
    EXPECT_TRUE(fs::exists(root / "start-menu" / "machine" / "Demo.lnk"));
}

TEST_F(ProgramTest, TheElevatedChildWithoutItsReportFileDoesNothing) {
    const fs::path installer = make_installer("Demo-Setup");
    const fs::path folder = root / "programs" / "machine" / "Demo";
    const RunResult child = run(installer, {"--elevated", "install", "--dir", folder.string(), "--report",
                                            (temp / "gone.txt").string()});
    EXPECT_EQ(child.status, 2);
    EXPECT_EQ(child.out, "");
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_FALSE(fs::exists(temp / "gone.txt"));
}

TEST_F(ProgramTest, ARelativeReportPathIsAnOrdinaryStart) {
    const fs::path installer = make_installer("Demo-Setup");
    const RunResult result = run(installer, {"--elevated", "install", "--dir", (root / "x").string(),
                                             "--report", "kavrel-report-1-1.txt"});
    EXPECT_EQ(result.status, 0);
    EXPECT_TRUE(result.out.starts_with("window Install\ntitle Demo Setup\n")) << result.out;
    EXPECT_FALSE(fs::exists(root / "x"));
}

class ElevatedProgramTest : public ProgramTest {
  protected:
    // Registers the app for everyone, as an administrator would have installed it.
    fs::path install_for_everyone() {
        const fs::path installer = make_installer("Demo-Setup-Everyone", "all_users = \"yes\"\n");
        const RunResult first = run(installer, {"--update"}, {{"KAVREL_HOST_ADMIN", "1"}});
        EXPECT_EQ(first.status, 0) << first.out;
        EXPECT_TRUE(fs::exists(root / "registry" / "machine" / "demo.json"));
        return installer;
    }
};

TEST_F(ElevatedProgramTest, AnUpdateForEveryoneRunsTheChildAndEchoesItsProgress) {
    const fs::path installer = install_for_everyone();
    const RunResult result = run(installer, {"--update"});
    EXPECT_EQ(result.status, 0);
    expect_install_output(with_end(result.out), "done " + (machine_folder() / "bin" / "app.exe").string());
    EXPECT_EQ(temp_entries("kavrel-report-"), std::vector<std::string>{});
}

TEST_F(ElevatedProgramTest, ADeclinedPromptIsTheOnlyLine) {
    const fs::path installer = install_for_everyone();
    const RunResult result = run(installer, {"--update"}, {{"KAVREL_HOST_ELEVATION", "decline"}});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "error Installing for everyone needs an administrator's permission.\n");
    EXPECT_EQ(temp_entries("kavrel-report-"), std::vector<std::string>{});
}

TEST_F(ElevatedProgramTest, AChildThatDiesMidwayStoppedWithoutFinishing) {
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
    const RunResult result = run(machine_folder() / "Uninstall.exe", {"--quiet"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "");
    EXPECT_TRUE(eventually([&] { return !fs::exists(machine_folder()) && temp_entries("kavrel-").empty(); }));
    EXPECT_FALSE(fs::exists(root / "registry" / "machine" / "demo.json"));
}

TEST_F(ProgramTest, TheInstalledUninstallerWorksFromATemporaryCopyThatRemovesItself) {
    const fs::path installer = make_installer("Demo-Setup");
    ASSERT_EQ(run(installer, {"--update"}).status, 0);
    const fs::path uninstaller = user_folder() / "Uninstall.exe";

    // Given "--from", even as the last argument, the installed uninstaller makes no copy and never
    // schedules its own deletion.
    const RunResult in_place = run(uninstaller, {"--from"});
    EXPECT_EQ(in_place.status, 0);
    EXPECT_EQ(in_place.out, "window Uninstall\ntitle Uninstall Demo\nfolder " + user_folder().string() +
                                "\naccent cyan\nscreen Ready\n");
    EXPECT_EQ(temp_entries("kavrel-uninstall-"), std::vector<std::string>{});

    // A copy named as the temporary copy is, in the temporary folder: that one deletes itself.
    const fs::path copy = temp / "kavrel-uninstall-1.exe";
    fs::copy_file(uninstaller, copy);
    fs::permissions(copy, fs::perms::all);
    EXPECT_EQ(run(copy, {"--from"}).out, in_place.out);
    ASSERT_TRUE(eventually([&] { return !fs::exists(copy); }));
    // Any deletion scheduled by the first start would have run by now.
    EXPECT_TRUE(fs::exists(uninstaller));

    // Started from the install folder it relaunches a copy, which uninstalls and goes away.
    const RunResult quiet = run(uninstaller, {"--quiet"});
    EXPECT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.out, "");
    EXPECT_TRUE(eventually([&] { return !fs::exists(user_folder()) && temp_entries("kavrel-").empty(); }));
    EXPECT_FALSE(fs::exists(root / "registry" / "user" / "demo.json"));
    EXPECT_FALSE(fs::exists(root / "start-menu" / "user" / "Demo.lnk"));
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
         {{"KAVREL_BUNDLE", (scratch / "missing.exe").string()}},
         {"--update"},
         "window Unusable\ntitle Kavrel\nmessage Kavrel can't read itself: "},
        {"a damaged bundle",
         {{"KAVREL_BUNDLE", cut.string()}},
         {},
         "window Unusable\ntitle Kavrel\nmessage the setup file is damaged: "},
        {"another program's bundle",
         {{"KAVREL_BUNDLE", installer.string()}},
         {},
         "window Install\ntitle Demo Setup\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RunResult result = run(kProgram, c.arguments, c.environment);
        EXPECT_EQ(result.status, 0);
        EXPECT_TRUE(result.out.starts_with(c.out_start)) << result.out;
    }
    EXPECT_FALSE(fs::exists(root / "programs"));
}

}  // namespace
}  // namespace kavrel
