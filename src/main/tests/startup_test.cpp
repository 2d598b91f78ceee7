#include "src/main/startup.hpp"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#endif

#include "kavrel-bundle/src/core/paths.hpp"
#include "kavrel-bundle/src/fsops/faults.hpp"
#include "kavrel-bundle/src/fsops/fsops.hpp"
#include "src/elevate/own_bundle.hpp"
#include "src/elevate/report_file.hpp"
#include "src/main/headless.hpp"
#include "src/main/platform.hpp"
#include "src/tests/fake_system.hpp"
#include "src/tests/scratch_folder.hpp"

namespace kavrel {
namespace {

using testing::FakeSystem;
using testing::read_text;
using testing::ScratchFolder;
using testing::write_text;
using Lines = std::vector<std::string>;

const std::string kProgram = "MZ the program's own bytes";

bundle::Bundle notes_bundle() {
    bundle::Bundle bundle;
    bundle.manifest.id = "notes";
    bundle.manifest.name = "Notes";
    bundle.manifest.version = "1.2.0";
    bundle.manifest.exe = "Notes.exe";
    bundle.manifest.accent = "violet";
    bundle.files.push_back({"Notes.exe", bundle::Bytes{'n', 'o', 't', 'e', 's'}});
    bundle.files.push_back({"docs/readme.txt", bundle::Bytes{'h', 'i'}});
    return bundle;
}

void write_program(const std::filesystem::path& path, const bundle::Bundle& bundle) {
    const bundle::Bytes program(kProgram.begin(), kProgram.end());
    const bundle::Bytes file = bundle::write_bundle(program, bundle);
    write_text(path, std::string_view(reinterpret_cast<const char*>(file.data()), file.size()));
}

// The program file's digest as the elevated grammar carries it (zeros for a file without a bundle).
std::string digest_of(const std::filesystem::path& program) {
    const std::string whole = read_text(program);
    const bundle::ByteView bytes(reinterpret_cast<const std::uint8_t*>(whole.data()), whole.size());
    return digest_to_hex(bundle_file_digest(bytes).value_or(bundle::Sha256Digest{}));
}

// Registers Notes in `folder`, for everyone or for this user alone.
void register_notes(FakeSystem& system, const std::filesystem::path& folder, bool per_machine) {
    bundle::UninstallEntry entry;
    entry.id = "notes";
    entry.name = "Notes";
    entry.version = "1.0.0";
    entry.install_location = folder;
    entry.exe = folder / "Notes.exe";
    entry.uninstaller = folder / "Uninstall.exe";
    entry.per_machine = per_machine;
    ASSERT_TRUE(system.write_uninstall_entry(entry));
}

// Registers Notes for everyone in `folder`: this user is no administrator, so an update goes
// through the child.
void register_for_everyone(FakeSystem& system, const std::filesystem::path& folder) {
    register_notes(system, folder, /*per_machine=*/true);
}

class StartupTest : public ::testing::Test {
  protected:
    StartupTest() : system(std::make_shared<FakeSystem>(scratch / "world")) {
        std::filesystem::create_directories(system->temp_dir().value());
    }
    ~StartupTest() override { record_own_bundle_digest(std::nullopt); }

    // Runs start-up on the program file with the arguments; the window, if any, is recorded.
    int start(const std::filesystem::path& file, Lines arguments) {
        StartupEnvironment environment;
        environment.arguments = std::move(arguments);
        environment.own_program = file;
        environment.system = system;
        environment.out = [&](std::string_view line) { out.emplace_back(line); };
        environment.run_window = [&](WindowStart window) {
            windows.push_back(std::move(window));
            return 0;
        };
        return run_startup(environment);
    }

    std::filesystem::path report() {
        auto created = create_report_file(system->temp_dir().value(), 1, 1);
        EXPECT_TRUE(created);
        return created.value_or("");
    }

    // The elevated child of app/Uninstall.exe uninstalling `folder`: its status and its report.
    std::pair<int, std::string> elevated_uninstall(const std::filesystem::path& folder) {
        const auto path = report();
        const int status =
            start(scratch / "app" / "Uninstall.exe",
                  {"--elevated", "uninstall", "--dir", bundle::path_to_utf8(folder), "--report",
                   bundle::path_to_utf8(path), "--digest", digest_of(scratch / "app" / "Uninstall.exe")});
        std::string lines = read_text(path);
        std::filesystem::remove(path);
        return {status, std::move(lines)};
    }

    ScratchFolder scratch;
    std::shared_ptr<FakeSystem> system;
    Lines out;
    std::vector<WindowStart> windows;
};

TEST(LoadBundle, AMissingFileIsUnusableWithTheSystemsText) {
    ScratchFolder scratch;
    const auto loaded = load_bundle(scratch / "missing.exe");
    const auto* mode = std::get_if<LaunchMode>(&loaded);
    ASSERT_TRUE(mode);
    const auto* unusable = mode->get<LaunchMode::Unusable>();
    ASSERT_TRUE(unusable);
    EXPECT_TRUE(unusable->message.starts_with("Kavrel can't read itself: ")) << unusable->message;
    EXPECT_TRUE(unusable->message.ends_with("(os error 2)")) << unusable->message;
}

TEST(LoadBundle, AFileThatChangesSizeWhileReadIsUnusable) {
    // The host's /proc reports 0 bytes for text it has, as a file that grows while it is read.
#ifdef _WIN32
    const std::filesystem::path changing = L"Z:\\proc\\self\\status";
#else
    const std::filesystem::path changing = "/proc/self/status";
#endif
    if (!std::filesystem::exists(changing)) {
        GTEST_SKIP() << "no /proc here";
    }
    const auto loaded = load_bundle(changing);
    const auto* mode = std::get_if<LaunchMode>(&loaded);
    ASSERT_TRUE(mode);
    const auto* unusable = mode->get<LaunchMode::Unusable>();
    ASSERT_TRUE(unusable);
    EXPECT_EQ(unusable->message, "Kavrel can't read itself: the file changed size while it was read");
}

TEST(LoadBundle, ATruncatedBundleIsDamaged) {
    ScratchFolder scratch;
    write_program(scratch / "setup.exe", notes_bundle());
    const std::string whole = read_text(scratch / "setup.exe");
    // Drop a byte from the archive and keep the trailer: the checksum no longer matches.
    write_text(scratch / "cut.exe", whole.substr(0, kProgram.size()) + whole.substr(kProgram.size() + 1));
    const auto loaded = load_bundle(scratch / "cut.exe");
    const auto* mode = std::get_if<LaunchMode>(&loaded);
    ASSERT_TRUE(mode);
    const auto* unusable = mode->get<LaunchMode::Unusable>();
    ASSERT_TRUE(unusable);
    EXPECT_TRUE(unusable->message.starts_with("the setup file is damaged: ")) << unusable->message;
}

TEST(LoadBundle, AFileWithoutATrailerCarriesNoBundle) {
    ScratchFolder scratch;
    write_text(scratch / "kavrel.exe", kProgram);
    const auto loaded = load_bundle(scratch / "kavrel.exe");
    const auto* mode = std::get_if<LaunchMode>(&loaded);
    ASSERT_TRUE(mode);
    EXPECT_TRUE(mode->get<LaunchMode::Empty>());
}

TEST(LoadBundle, TheProgramBytesAreWhatLiesInFrontOfTheArchive) {
    ScratchFolder scratch;
    write_program(scratch / "setup.exe", notes_bundle());
    const auto loaded = load_bundle(scratch / "setup.exe");
    const auto* found = std::get_if<LoadedBundle>(&loaded);
    ASSERT_TRUE(found);
    EXPECT_EQ(std::string(found->program.begin(), found->program.end()), kProgram);
    EXPECT_EQ(found->bundle->manifest.name, "Notes");
    EXPECT_EQ(found->bundle->files.size(), 2u);
}

TEST_F(StartupTest, WithoutAUsableBundleTheWindowOpensWhateverTheArguments) {
    write_text(scratch / "kavrel.exe", kProgram);
    EXPECT_EQ(start(scratch / "kavrel.exe", {"--update", "--launch"}), 0);
    EXPECT_EQ(start(scratch / "missing.exe", {"--update"}), 0);
    ASSERT_EQ(windows.size(), 2u);
    EXPECT_TRUE(windows[0].mode.get<LaunchMode::Empty>());
    EXPECT_EQ(windows[0].accent, "cyan");
    EXPECT_TRUE(windows[1].mode.get<LaunchMode::Unusable>());
    EXPECT_EQ(windows[1].accent, "cyan");
    EXPECT_EQ(out, Lines{});
}

TEST_F(StartupTest, TheInstallerWindowCarriesTheBundleTheProgramAndTheAccent) {
    write_program(scratch / "setup.exe", notes_bundle());
    for (const Lines& arguments : {Lines{}, Lines{"--launch"}, Lines{"install", "--elevated"}}) {
        EXPECT_EQ(start(scratch / "setup.exe", arguments), 0);
    }
    ASSERT_EQ(windows.size(), 3u);
    for (const WindowStart& window : windows) {
        const auto* install = window.mode.get<LaunchMode::Install>();
        ASSERT_TRUE(install);
        EXPECT_EQ(install->bundle->manifest.id, "notes");
        EXPECT_EQ(std::string(install->program.begin(), install->program.end()), kProgram);
        EXPECT_EQ(window.accent, "violet");
        EXPECT_EQ(window.system, system);
    }
}

TEST_F(StartupTest, TheBundleFileFromTheEnvironmentGivesBundleAndProgramBytes) {
    write_program(scratch / "other.exe", notes_bundle());
    write_text(scratch / "kavrel.exe", "another program");
    StartupEnvironment environment;
    environment.own_program = scratch / "kavrel.exe";
    environment.bundle_file = scratch / "other.exe";
    environment.system = system;
    environment.run_window = [&](WindowStart window) {
        windows.push_back(std::move(window));
        return 0;
    };
    EXPECT_EQ(run_startup(environment), 0);
    ASSERT_EQ(windows.size(), 1u);
    const auto* install = windows[0].mode.get<LaunchMode::Install>();
    ASSERT_TRUE(install);
    EXPECT_EQ(std::string(install->program.begin(), install->program.end()), kProgram);
}

// The window's own status is the process's: 1 when no window could open.
TEST_F(StartupTest, AWindowThatCouldNotOpenFailsTheRun) {
    write_program(scratch / "setup.exe", notes_bundle());
    StartupEnvironment environment;
    environment.own_program = scratch / "setup.exe";
    environment.system = system;
    environment.run_window = [](WindowStart) { return 1; };
    EXPECT_EQ(run_startup(environment), 1);
    environment.own_program = scratch / "missing.exe";
    EXPECT_EQ(run_startup(environment), 1);
}

TEST_F(StartupTest, AHeadlessUpdateWithoutAProgramsFolderSaysSoAlone) {
    write_program(scratch / "setup.exe", notes_bundle());
    system->has_programs = false;
    EXPECT_EQ(start(scratch / "setup.exe", {"--update"}), 1);
    EXPECT_EQ(out, Lines{"error there is no folder to install to"});
    EXPECT_TRUE(windows.empty());
}

TEST_F(StartupTest, AHeadlessUpdateReportsEachStepAndWhereTheAppLanded) {
    write_program(scratch / "setup.exe", notes_bundle());
    EXPECT_EQ(start(scratch / "setup.exe", {"--update"}), 0);
    const auto exe = bundle::path_to_utf8(scratch / "world" / "programs" / "user" / "Notes" / "Notes.exe");
    EXPECT_EQ(out, (Lines{"progress 0.000 Getting ready", "progress 0.621 Copying files",
                          "progress 0.850 Copying files", "progress 0.900 Adding shortcuts",
                          "progress 0.950 Finishing up", "progress 1.000 Finishing up", "done " + exe}));
}

// The parent of an elevated child waits on a hidden process: whatever is wrong with the child's own
// bundle, it answers through the report file instead of opening a window.
TEST_F(StartupTest, AnElevatedChildWithoutAUsableBundleAnswersThroughTheReport) {
    write_text(scratch / "kavrel.exe", kProgram);
    write_program(scratch / "setup.exe", notes_bundle());
    const std::string whole = read_text(scratch / "setup.exe");
    write_text(scratch / "cut.exe", whole.substr(0, kProgram.size()) + whole.substr(kProgram.size() + 1));
    struct Case {
        std::filesystem::path program;
        std::string line;
    };
    const Case cases[] = {
        {scratch / "kavrel.exe", "error this program carries no app to install\n"},
        {scratch / "missing.exe", "error Kavrel can't read itself: "},
        {scratch / "cut.exe", "error the setup file is damaged: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program.string());
        const auto path = report();
        const auto folder = bundle::path_to_utf8(scratch / "apps" / "Notes");
        EXPECT_EQ(start(c.program, {"--elevated", "install", "--dir", folder, "--report",
                                    bundle::path_to_utf8(path), "--digest", digest_of(c.program)}),
                  1);
        EXPECT_TRUE(read_text(path).starts_with(c.line)) << read_text(path);
        std::filesystem::remove(path);
    }
    EXPECT_TRUE(windows.empty());
    const auto folder = bundle::path_to_utf8(scratch / "apps" / "Notes");
    EXPECT_EQ(start(scratch / "kavrel.exe", {"--elevated", "uninstall", "--dir", folder, "--report",
                                             bundle::path_to_utf8(scratch / "gone.txt"), "--digest",
                                             digest_of(scratch / "kavrel.exe")}),
              2);
    EXPECT_TRUE(windows.empty());
}

// Someone who can write to the temporary folder puts a link or a second name for another file where
// the administrator's child will append: the child refuses it as a file it can't open.
TEST_F(StartupTest, AReportFileThatIsNotAPlainFileCountsAsOneThatCantBeOpened) {
    write_program(scratch / "setup.exe", notes_bundle());
    write_text(scratch / "precious.txt", "");
    std::filesystem::create_hard_link(scratch / "precious.txt", scratch / "kavrel-report-1-1.txt");
    std::vector<std::filesystem::path> reports = {scratch / "kavrel-report-1-1.txt"};
#ifndef _WIN32
    std::filesystem::create_symlink(scratch / "precious.txt", scratch / "kavrel-report-2-2.txt");
    reports.push_back(scratch / "kavrel-report-2-2.txt");
    // A link on a folder above the report (where Windows would have a junction): the open reaches
    // a file elsewhere. Wine makes neither links nor junctions, so only the host tries this.
    write_text(scratch / "elsewhere" / "kavrel-report-3-3.txt", "");
    std::filesystem::create_directory_symlink(scratch / "elsewhere", scratch / "linked");
    reports.push_back(scratch / "linked" / "kavrel-report-3-3.txt");
#endif
    const auto folder = scratch / "apps" / "Notes";
    for (const auto& path : reports) {
        SCOPED_TRACE(path.string());
        EXPECT_EQ(start(scratch / "setup.exe",
                        {"--elevated", "install", "--dir", bundle::path_to_utf8(folder), "--report",
                         bundle::path_to_utf8(path), "--digest", digest_of(scratch / "setup.exe")}),
                  2);
    }
    EXPECT_EQ(read_text(scratch / "precious.txt"), "");
#ifndef _WIN32
    EXPECT_EQ(read_text(scratch / "elsewhere" / "kavrel-report-3-3.txt"), "");
#endif
    EXPECT_FALSE(std::filesystem::exists(folder));
}

// The report path comes from the command line of a process that runs as administrator: only a file
// of the form its parent makes, on a local drive, and empty, is appended to. Anything else would
// let the user's processes have a line added to a file of their choice, or have the child connect
// to a pipe or a share whose server could act with its rights.
TEST_F(StartupTest, TheElevatedChildAppendsOnlyToAnEmptyReportFileOfItsOwnForm) {
    write_program(scratch / "setup.exe", notes_bundle());
    const auto folder = scratch / "apps" / "Notes";
    // An administrator's script, planted as the report: it must not gain a line.
    const std::string script = "@echo off\r\necho backing up\r\n";
    write_text(scratch / "kavrel-report-7-7.txt", script);
    write_text(scratch / "backup.cmd", "");
    write_text(scratch / "kavrel-report-1-1.txt.bak", "");
    struct Case {
        const char* what;
        std::filesystem::path report;
    };
    std::vector<Case> cases = {
        {"a file holding text", scratch / "kavrel-report-7-7.txt"},
        {"a name of another form", scratch / "backup.cmd"},
        {"a name of another form", scratch / "kavrel-report-1-1.txt.bak"},
    };
#ifdef _WIN32
    // A pipe server waits for the child under a name of the right form, and a share leads to a file
    // of that form; neither is ever opened.
    const std::filesystem::path pipe_name = L"\\\\.\\pipe\\kavrel-report-8-8.txt";
    const HANDLE pipe = ::CreateNamedPipeW(pipe_name.c_str(), PIPE_ACCESS_DUPLEX,
                                           PIPE_TYPE_BYTE | PIPE_NOWAIT, 1, 4096, 4096, 0, nullptr);
    ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
    cases.push_back({"a pipe", pipe_name});
    write_text(scratch / "kavrel-report-9-9.txt", "");
    const std::wstring local = (scratch / "kavrel-report-9-9.txt").wstring();
    cases.push_back({"a share", L"\\\\localhost\\" + local.substr(0, 1) + L"$" + local.substr(2)});
#else
    ASSERT_EQ(::mkfifo((scratch / "kavrel-report-8-8.txt").c_str(), 0600), 0);
    cases.push_back({"a pipe", scratch / "kavrel-report-8-8.txt"});
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what + (": " + bundle::path_to_utf8(c.report)));
        EXPECT_EQ(start(scratch / "setup.exe",
                        {"--elevated", "install", "--dir", bundle::path_to_utf8(folder), "--report",
                         bundle::path_to_utf8(c.report), "--digest", digest_of(scratch / "setup.exe")}),
                  2);
    }
    EXPECT_EQ(read_text(scratch / "kavrel-report-7-7.txt"), script);
    EXPECT_EQ(read_text(scratch / "backup.cmd"), "");
    EXPECT_EQ(read_text(scratch / "kavrel-report-1-1.txt.bak"), "");
#ifdef _WIN32
    EXPECT_FALSE(::ConnectNamedPipe(pipe, nullptr));
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_PIPE_LISTENING)) << "a client connected";
    ::CloseHandle(pipe);
    EXPECT_EQ(read_text(scratch / "kavrel-report-9-9.txt"), "");
#endif
    EXPECT_FALSE(std::filesystem::exists(folder));
    EXPECT_FALSE(system->read_uninstall_entry("notes"));
}

// An elevated uninstall deletes "Uninstall.exe" and the listed files of the folder it is given: a
// folder that holds no installation, or another than the registered one, is refused untouched.
TEST_F(StartupTest, AnElevatedUninstallRefusesAFolderThatIsNotTheAppsInstallation) {
    write_program(scratch / "app" / "Uninstall.exe", bundle::uninstaller_bundle(notes_bundle()));
    write_text(scratch / "app" / "Notes.exe", "the installed app");
    write_text(scratch / "app" / ".kavrel" / "files", "Notes.exe");
    write_text(scratch / "tools" / "Uninstall.exe", "an administrator's tool");
    write_text(scratch / "listed" / "Uninstall.exe", "another tool");
    write_text(scratch / "listed" / "tool.dll", "its library");
    write_text(scratch / "listed" / ".kavrel" / "files", "tool.dll");
    register_for_everyone(*system, scratch / "app");
    const auto uninstall = [&](const std::filesystem::path& folder) { return elevated_uninstall(folder); };
    for (const auto& folder : {scratch / "tools", scratch / "listed"}) {
        SCOPED_TRACE(folder.string());
        const auto [status, lines] = uninstall(folder);
        EXPECT_EQ(status, 1);
        EXPECT_EQ(lines, "error " + bundle::path_to_utf8(folder) + " holds no installation of Notes\n");
        EXPECT_TRUE(system->read_uninstall_entry("notes"));
    }
    EXPECT_EQ(read_text(scratch / "tools" / "Uninstall.exe"), "an administrator's tool");
    EXPECT_EQ(read_text(scratch / "listed" / "Uninstall.exe"), "another tool");
    EXPECT_EQ(read_text(scratch / "listed" / "tool.dll"), "its library");

    // The registered folder with its list is the app's own.
    const auto [status, lines] = uninstall(scratch / "app");
    EXPECT_EQ(status, 0) << lines;
    EXPECT_FALSE(std::filesystem::exists(scratch / "app" / "Notes.exe"));
    EXPECT_FALSE(system->read_uninstall_entry("notes"));
}

// The user's own Uninstall root (HKCU) is theirs to write. An entry there beside everyone's must
// neither make another folder pass as the installation nor turn the uninstall into one for the user,
// which would leave everyone's entry behind.
TEST_F(StartupTest, TheElevatedChildReadsOnlyEveryonesUninstallEntry) {
    write_program(scratch / "app" / "Uninstall.exe", bundle::uninstaller_bundle(notes_bundle()));
    write_text(scratch / "app" / "Notes.exe", "the installed app");
    write_text(scratch / "app" / ".kavrel" / "files", "Notes.exe");
    write_text(scratch / "listed" / "tool.dll", "an administrator's library");
    write_text(scratch / "listed" / ".kavrel" / "files", "tool.dll");
    register_for_everyone(*system, scratch / "app");
    const auto uninstall = [&](const std::filesystem::path& folder) {
        return elevated_uninstall(folder).first;
    };
    const auto users_entry = [&](const std::filesystem::path& folder) {
        register_notes(*system, folder, /*per_machine=*/false);
    };

    users_entry(scratch / "listed");
    EXPECT_EQ(uninstall(scratch / "listed"), 1);
    EXPECT_EQ(read_text(scratch / "listed" / "tool.dll"), "an administrator's library");

    users_entry(scratch / "app");
    EXPECT_EQ(uninstall(scratch / "app"), 0);
    EXPECT_FALSE(std::filesystem::exists(scratch / "app" / "Notes.exe"));
    EXPECT_FALSE(system->read_uninstall_entry_in("notes", bundle::Scope::PerMachine));
    EXPECT_TRUE(system->read_uninstall_entry_in("notes", bundle::Scope::PerUser))
        << "not the child's to remove";
}

TEST_F(StartupTest, AnUninstallerRefusesAnElevatedInstallRequest) {
    write_program(scratch / "app" / "Uninstall.exe", bundle::uninstaller_bundle(notes_bundle()));
    write_text(scratch / "app" / "Notes.exe", "the installed app");
    const auto path = report();
    EXPECT_EQ(start(scratch / "app" / "Uninstall.exe",
                    {"--elevated", "install", "--dir", bundle::path_to_utf8(scratch / "app"), "--report",
                     bundle::path_to_utf8(path), "--digest", digest_of(scratch / "app" / "Uninstall.exe")}),
              1);
    EXPECT_EQ(read_text(path), "error this program carries no app to install\n");
    EXPECT_EQ(read_text(scratch / "app" / "Notes.exe"), "the installed app");
    EXPECT_TRUE(std::filesystem::exists(scratch / "app" / "Uninstall.exe"));
}

TEST_F(StartupTest, TheElevatedChildReportsStepsAndTheInstalledProgram) {
    write_program(scratch / "setup.exe", notes_bundle());
    const auto path = report();
    const auto folder = scratch / "apps" / "Notes";
    EXPECT_EQ(start(scratch / "setup.exe",
                    {"--elevated", "install", "--dir", bundle::path_to_utf8(folder), "--no-start-menu",
                     "--report", bundle::path_to_utf8(path), "--digest", digest_of(scratch / "setup.exe")}),
              0);
    EXPECT_EQ(read_text(path),
              "progress 0.000 Getting ready\nprogress 0.621 Copying files\n"
              "progress 0.850 Copying files\nprogress 0.900 Adding shortcuts\n"
              "progress 0.950 Finishing up\nprogress 1.000 Finishing up\ndone " +
                  bundle::path_to_utf8(folder / "Notes.exe") + "\n");
    const auto entry = system->read_uninstall_entry("notes");
    ASSERT_TRUE(entry);
    EXPECT_TRUE(entry->per_machine);
}

// Run in place as the installed "Uninstall.exe", the child schedules its own file's removal only
// once the uninstall succeeded: after a failure that file is the way to try again.
TEST_F(StartupTest, TheElevatedUninstallerRemovesItselfOnlyAfterItSucceeded) {
    write_program(scratch / "setup.exe", notes_bundle());
    const auto folder = scratch / "apps" / "Notes";
    ASSERT_EQ(start(scratch / "setup.exe", {"--elevated", "install", "--dir", bundle::path_to_utf8(folder),
                                            "--no-start-menu", "--report", bundle::path_to_utf8(report()),
                                            "--digest", digest_of(scratch / "setup.exe")}),
              0);
    const auto uninstaller = folder / "Uninstall.exe";
    std::vector<std::filesystem::path> scheduled;
    const auto uninstall = [&] {
        StartupEnvironment environment;
        environment.arguments = {"--elevated", "uninstall",
                                 "--dir",      bundle::path_to_utf8(folder),
                                 "--report",   bundle::path_to_utf8(report()),
                                 "--digest",   digest_of(uninstaller)};
        environment.own_program = uninstaller;
        environment.system = system;
        environment.remove_later = [&](const std::filesystem::path& file) { scheduled.push_back(file); };
        return run_startup(environment);
    };
    {
        // The installed-file list can't be deleted, so the uninstall fails.
        const bundle::fsops::ScopedFaultHook hook(
            [&](const bundle::fsops::Call& call) -> std::optional<bundle::fsops::Fault> {
                if (call.operation == bundle::fsops::Operation::RemoveFile &&
                    call.path.filename() == "files") {
                    return bundle::fsops::Fault::PermissionDenied;
                }
                return std::nullopt;
            });
        EXPECT_EQ(uninstall(), 1);
    }
    EXPECT_TRUE(scheduled.empty());
    EXPECT_TRUE(std::filesystem::exists(uninstaller));

    {
        // As on Windows, the running program's file can't be deleted by the uninstall itself.
        const bundle::fsops::ScopedFaultHook hook(
            [&](const bundle::fsops::Call& call) -> std::optional<bundle::fsops::Fault> {
                if (call.operation == bundle::fsops::Operation::RemoveFile && call.path == uninstaller) {
                    return bundle::fsops::Fault::InUse;
                }
                return std::nullopt;
            });
        EXPECT_EQ(uninstall(), 0);
    }
    EXPECT_EQ(scheduled, std::vector<std::filesystem::path>{uninstaller});
}

// The child runs as administrator: a file named by the environment must not choose what it installs,
// and its own file must hold the bundle its parent read.
TEST_F(StartupTest, TheElevatedChildWorksOnlyOnItsOwnFileWithThePassedDigest) {
    write_program(scratch / "setup.exe", notes_bundle());
    bundle::Bundle other = notes_bundle();
    other.files = {{"Notes.exe", bundle::Bytes{'e', 'v', 'i', 'l'}}, {"planted.dll", bundle::Bytes{'x'}}};
    write_program(scratch / "other.exe", other);
    const auto folder = scratch / "apps" / "Notes";
    const auto elevated = [&](const std::string& digest) {
        const auto path = report();
        StartupEnvironment environment;
        environment.arguments = {"--elevated", "install",
                                 "--dir",      bundle::path_to_utf8(folder),
                                 "--report",   bundle::path_to_utf8(path),
                                 "--digest",   digest};
        environment.own_program = scratch / "setup.exe";
        environment.bundle_file = scratch / "other.exe";
        environment.system = system;
        environment.run_window = [](WindowStart) {
            ADD_FAILURE() << "the child opened a window";
            return 0;
        };
        const int status = run_startup(environment);
        const std::string lines = read_text(path);
        std::filesystem::remove(path);
        return std::pair(status, lines);
    };

    for (const std::string& digest : {digest_of(scratch / "other.exe"), std::string(64, '0')}) {
        SCOPED_TRACE(digest);
        const auto [status, lines] = elevated(digest);
        EXPECT_EQ(status, 2);
        EXPECT_EQ(lines, "error " + std::string(kNotTheParentsBundle) + "\n");
        EXPECT_FALSE(std::filesystem::exists(folder));
        EXPECT_FALSE(system->read_uninstall_entry("notes"));
    }

    EXPECT_EQ(elevated(digest_of(scratch / "setup.exe")).first, 0);
    EXPECT_EQ(read_text(folder / "Notes.exe"), "notes");
    EXPECT_EQ(read_text(folder / "docs" / "readme.txt"), "hi");
    EXPECT_FALSE(std::filesystem::exists(folder / "planted.dll"));
}

// The digest needs only the program bytes and the trailer: a file that is not the parent's is refused
// as such before its archive is read, whatever the archive holds.
TEST_F(StartupTest, TheElevatedChildComparesTheDigestBeforeItReadsTheManifest) {
    bundle::Bytes file(kProgram.begin(), kProgram.end());
    bundle::Bytes archive;
    const std::string_view broken = "id = \"notes";
    bundle::write_entry(
        archive, "kavrel.toml",
        bundle::ByteView(reinterpret_cast<const std::uint8_t*>(broken.data()), broken.size()));
    const auto trailer = bundle::make_trailer(archive, 0);
    file.insert(file.end(), archive.begin(), archive.end());
    file.insert(file.end(), trailer.begin(), trailer.end());
    const auto program = scratch / "setup.exe";
    write_text(program, std::string_view(reinterpret_cast<const char*>(file.data()), file.size()));
    struct Case {
        std::string digest;
        int status;
        std::string line;
    };
    const Case cases[] = {
        {std::string(64, '0'), 2, "error " + std::string(kNotTheParentsBundle) + "\n"},
        {digest_of(program), 1, "error the manifest is invalid: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.digest);
        const auto path = report();
        EXPECT_EQ(start(program, {"--elevated", "install", "--dir", bundle::path_to_utf8(scratch / "apps"),
                                  "--report", bundle::path_to_utf8(path), "--digest", c.digest}),
                  c.status);
        EXPECT_TRUE(read_text(path).starts_with(c.line)) << read_text(path);
        std::filesystem::remove(path);
    }
    EXPECT_TRUE(windows.empty());
}

// A registered folder that is not a full path never reaches the administrator's part, whose grammar
// would refuse it: the update fails with the engine's folder message.
TEST_F(StartupTest, AnElevatedHeadlessUpdateRefusesARelativeRegisteredFolder) {
    write_program(scratch / "setup.exe", notes_bundle());
    for (const std::string folder : {"", "apps/Notes"}) {
        SCOPED_TRACE(folder);
        out.clear();
        bundle::UninstallEntry entry;
        entry.id = "notes";
        entry.name = "Notes";
        entry.version = "1.0.0";
        entry.install_location = folder;
        entry.per_machine = true;
        ASSERT_TRUE(system->write_uninstall_entry(entry));
        bool started = false;
        system->elevation = [&](const std::filesystem::path&, const std::vector<std::string>&) {
            started = true;
            return std::expected<std::uint32_t, bundle::SystemError>(0u);
        };
        EXPECT_EQ(start(scratch / "setup.exe", {"--update"}), 1);
        EXPECT_FALSE(started);
        EXPECT_EQ(out, Lines{"error the folder can't be used: the folder must be a full path"});
    }
}

// Another process of the user swaps the setup file after the parent read it and before the child
// does: the same bundle, trailer and all, behind other program bytes, which would become the
// "Uninstall.exe" that Installed apps runs as administrator.
TEST_F(StartupTest, AnElevatedChildRefusesAFileSwappedAfterItsParentReadIt) {
    write_program(scratch / "setup.exe", notes_bundle());
    const auto folder = scratch / "apps" / "Notes";
    register_for_everyone(*system, folder);
    system->elevation = [&](const std::filesystem::path&, const std::vector<std::string>& arguments) {
        std::filesystem::rename(scratch / "setup.exe", scratch / "setup-read.exe");
        const bundle::Bytes other(std::string_view("MZ another program").begin(),
                                  std::string_view("MZ another program").end());
        const bundle::Bytes swapped = bundle::write_bundle(other, notes_bundle());
        write_text(scratch / "setup.exe",
                   std::string_view(reinterpret_cast<const char*>(swapped.data()), swapped.size()));
        StartupEnvironment child;
        child.arguments = arguments;
        child.own_program = scratch / "setup.exe";
        child.system = system;
        child.run_window = [](WindowStart) { return 0; };
        return std::expected<std::uint32_t, bundle::SystemError>(
            static_cast<std::uint32_t>(run_startup(child)));
    };
    EXPECT_EQ(start(scratch / "setup.exe", {"--update"}), 1);
    EXPECT_EQ(out, Lines{"error " + std::string(kNotTheParentsBundle)});
    EXPECT_FALSE(std::filesystem::exists(folder / "Uninstall.exe"));
    EXPECT_FALSE(std::filesystem::exists(folder / "Notes.exe"));
}

TEST_F(StartupTest, AnElevatedHeadlessUpdateEchoesTheChildsProgress) {
    write_program(scratch / "setup.exe", notes_bundle());
    const auto folder = scratch / "apps" / "Notes";
    register_for_everyone(*system, folder);
    Lines child_arguments;
    system->elevation = [&](const std::filesystem::path&, const std::vector<std::string>& arguments) {
        child_arguments = arguments;
        Lines ignored;
        StartupEnvironment child;
        child.arguments = arguments;
        child.own_program = scratch / "setup.exe";
        child.system = system;
        child.out = [&](std::string_view line) { ignored.emplace_back(line); };
        child.run_window = [](WindowStart) {
            ADD_FAILURE() << "the child opened a window";
            return 0;
        };
        return std::expected<std::uint32_t, bundle::SystemError>(
            static_cast<std::uint32_t>(run_startup(child)));
    };
    EXPECT_EQ(start(scratch / "setup.exe", {"--update"}), 0);
    ASSERT_GE(child_arguments.size(), 5u);
    EXPECT_EQ(child_arguments[0], "--elevated");
    EXPECT_EQ(child_arguments[1], "install");
    EXPECT_EQ(child_arguments[4], "--update");
    EXPECT_EQ(child_arguments[6], digest_of(scratch / "setup.exe"));
    EXPECT_EQ(out, (Lines{"progress 0.000 Getting ready", "progress 0.621 Copying files",
                          "progress 0.850 Copying files", "progress 0.900 Adding shortcuts",
                          "progress 0.950 Finishing up", "progress 1.000 Finishing up",
                          "done " + bundle::path_to_utf8(folder / "Notes.exe")}));
}

// Between start-up and the elevated child's start, the setup file's name must keep naming the bytes
// start-up read: while held, the file can't be renamed away, deleted or written, only read (as the
// child and the uninstaller's copy read it).
TEST(ProgramFileHold, KeepsTheNameBoundToTheFileWhileHeld) {
    ScratchFolder scratch;
    const auto program = scratch / "Setup.exe";
    write_text(program, "MZ the setup");
    {
        const ProgramFileHold hold(program);
#ifdef _WIN32
        ASSERT_TRUE(hold.held());
        EXPECT_FALSE(MoveFileExW(program.c_str(), (scratch / "Setup-read.exe").c_str(), 0));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
        EXPECT_FALSE(DeleteFileW(program.c_str()));
        const HANDLE writer = CreateFileW(program.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                          nullptr, OPEN_EXISTING, 0, nullptr);
        EXPECT_EQ(writer, INVALID_HANDLE_VALUE);
        if (writer != INVALID_HANDLE_VALUE) {
            CloseHandle(writer);
        }
        EXPECT_TRUE(bundle::fsops::read_file(program));
#else
        EXPECT_FALSE(hold.held()) << "the host holds nothing";
#endif
        EXPECT_EQ(read_text(program), "MZ the setup");
    }
    std::filesystem::rename(program, scratch / "Setup-read.exe");
    EXPECT_EQ(read_text(scratch / "Setup-read.exe"), "MZ the setup");
}

}  // namespace
}  // namespace kavrel
