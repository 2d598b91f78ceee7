// The engine's install, update and uninstall against WindowsSystem and the real system (under Wine
// in CI): files, "Uninstall.exe", shell-link shortcuts and the registry entry. A running program is
// simulated by a handle that shares reading and deleting, as the loader's does; another program
// holding a file, by a handle that shares nothing.

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

#include "kavrel-bundle/src/core/win32_text.hpp"
#include "kavrel-bundle/src/engine/install.hpp"
#include "kavrel-bundle/src/engine/install_options.hpp"
#include "kavrel-bundle/src/engine/new_file_writers.hpp"
#include "kavrel-bundle/src/engine/path_compare.hpp"
#include "kavrel-bundle/src/engine/uninstall.hpp"
#include "kavrel-bundle/src/fsops/faults.hpp"
#include "kavrel-bundle/src/fsops/fsops.hpp"
#include "kavrel-bundle/src/system/windows_system.hpp"
#include "kavrel-bundle/src/tests/win32_fixture.hpp"

namespace kavrel::bundle {
namespace {

using testing::bytes_of;
using testing::exists_here;
using testing::HeldFile;
using testing::read_text;
using testing::TempFolder;
using testing::write_text;
namespace fs = std::filesystem;

constexpr DWORD kRunningProgram = FILE_SHARE_READ | FILE_SHARE_DELETE;

class WindowsEngineTest : public ::testing::Test {
  protected:
    WindowsEngineTest() {
        bundle.manifest.id = testing::unique_name("kavrel-test-engine");
        bundle.manifest.name = "Kavrel test " + bundle.manifest.id;
        bundle.manifest.version = "1.0";
        bundle.manifest.exe = "app.exe";
        bundle.manifest.tagline = "Shows what it can do";
        bundle.files = {{"app.exe", bytes_of("MZ version 1")},
                        {"lib\\core.dll", bytes_of("core 1")},
                        {"old.dll", bytes_of("old 1")}};
    }
    ~WindowsEngineTest() override {
        // Whatever a failed test left in the real places.
        (void)system.delete_uninstall_entry(bundle.manifest.id, Scope::PerUser);
        (void)system.delete_uninstall_entry(bundle.manifest.id, Scope::PerMachine);
        for (const auto& place :
             {system.start_menu_dir(Scope::PerUser), system.desktop_dir(Scope::PerUser),
              system.start_menu_dir(Scope::PerMachine), system.desktop_dir(Scope::PerMachine)}) {
            if (place) {
                (void)fsops::remove_file(shortcut_path(*place, bundle.manifest.name));
            }
        }
    }

    InstallOptions options(bool update) const {
        InstallOptions chosen;
        chosen.folder = folder;
        chosen.start_menu = true;
        chosen.desktop = true;
        chosen.update = update;
        return chosen;
    }

    fs::path start_menu_shortcut() const {
        return shortcut_path(*system.start_menu_dir(Scope::PerUser), bundle.manifest.name);
    }
    fs::path desktop_shortcut() const {
        return shortcut_path(*system.desktop_dir(Scope::PerUser), bundle.manifest.name);
    }

    const WindowsSystem system;
    TempFolder temp;
    fs::path folder = temp / L"Programs\\Kavrel D\u00e9mo";
    Bundle bundle;
    const Bytes program = bytes_of("MZ the installer's own program bytes");
};

TEST_F(WindowsEngineTest, InstallUpdateAndUninstall) {
    const auto installed = install(system, bundle, program, options(false), {});
    ASSERT_TRUE(installed) << installed.error().message();
    EXPECT_EQ(read_text(folder / L"app.exe"), "MZ version 1");
    EXPECT_EQ(read_text(folder / L"lib\\core.dll"), "core 1");
    EXPECT_TRUE(exists_here(folder / L"Uninstall.exe"));
    EXPECT_TRUE(exists_here(start_menu_shortcut()));
    EXPECT_TRUE(exists_here(desktop_shortcut()));
    EXPECT_EQ(system.read_uninstall_entry(bundle.manifest.id), *installed);
    EXPECT_EQ(installed->exe, folder / L"app.exe");

    // A running app stops a plain install before any change, but not an update.
    Bundle next = bundle;
    next.manifest.version = "2.0";
    next.files = {{"app.exe", bytes_of("MZ version 2")}, {"lib\\core.dll", bytes_of("core 2")}};
    {
        HeldFile running(folder / L"app.exe", kRunningProgram);
        const auto refused = install(system, next, program, options(false), {});
        ASSERT_FALSE(refused);
        EXPECT_TRUE(std::holds_alternative<InstallError::Open>(refused.error().value()))
            << refused.error().message();
        EXPECT_EQ(read_text(folder / L"app.exe"), "MZ version 1");

        const auto updated = install(system, next, program, options(true), {});
        ASSERT_TRUE(updated) << updated.error().message();
    }
    EXPECT_EQ(read_text(folder / L"app.exe"), "MZ version 2");
    EXPECT_EQ(read_text(folder / L"lib\\core.dll"), "core 2");
    EXPECT_FALSE(exists_here(folder / L"old.dll"));
    EXPECT_EQ(system.read_uninstall_entry(bundle.manifest.id)->version, "2.0");

    {
        HeldFile running(folder / L"app.exe", kRunningProgram);
        const auto refused = uninstall(system, next.manifest, folder, false, {});
        ASSERT_FALSE(refused);
        EXPECT_TRUE(std::holds_alternative<InstallError::Open>(refused.error().value()));
    }
    const auto removed = uninstall(system, next.manifest, folder, false, {});
    ASSERT_TRUE(removed) << removed.error().message();
    EXPECT_FALSE(exists_here(folder)) << [&] {
        std::string left;
        std::error_code error;
        for (auto it = fs::recursive_directory_iterator(folder, error);
             !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
            left += it->path().string() + "\n";
        }
        return left;
    }();
    EXPECT_FALSE(exists_here(start_menu_shortcut()));
    EXPECT_FALSE(exists_here(desktop_shortcut()));
    EXPECT_EQ(system.read_uninstall_entry(bundle.manifest.id), std::nullopt);
}

// However the folder is spelled, it is installed to and registered in its full form, and the
// uninstall finds the registered installation under another spelling.
TEST_F(WindowsEngineTest, TheFolderIsTakenInItsFullForm) {
    const fs::path full = temp / L"Programs\\Kavrel D\u00e9mo";
    for (const std::wstring spelled :
         {L"Programs\\Other\\..\\Kavrel D\u00e9mo", L"Programs\\.\\Kavrel D\u00e9mo",
          L"Programs/Kavrel D\u00e9mo/", L"PROGRAMS\\Kavrel D\u00e9mo\\"}) {
        SCOPED_TRACE(utf8_from_wide(spelled));
        InstallOptions chosen = options(false);
        chosen.folder = temp.path().wstring() + L"\\" + spelled;
        const auto installed = install(system, bundle, program, chosen, {});
        ASSERT_TRUE(installed) << installed.error().message();
        EXPECT_TRUE(same_path(installed->install_location, full));
        const std::wstring location = installed->install_location.wstring();
        EXPECT_EQ(location.find(L'/'), std::wstring::npos);
        EXPECT_FALSE(location.ends_with(L'\\'));
        EXPECT_EQ(system.read_uninstall_entry(bundle.manifest.id)->install_location,
                  installed->install_location);
        EXPECT_EQ(read_text(full / L"app.exe"), "MZ version 1");
    }
    ASSERT_TRUE(
        uninstall(system, bundle.manifest, temp.path() / L"Programs\\.\\Kavrel D\u00e9mo\\", false, {}));
    EXPECT_FALSE(exists_here(full));
    EXPECT_EQ(system.read_uninstall_entry(bundle.manifest.id), std::nullopt);
}

// Folders made for everyone inherit the protection of Windows' own programs folder only from inside
// it, however they are spelled, and whatever the variables "ProgramW6432" and "ProgramFiles" say.
TEST_F(WindowsEngineTest, OnlyAFolderInsideTheProgramsFolderInheritsItsProtection) {
    const std::wstring programs =
        windows_folder_sources()
            .known_folder(KnownFolder::ProgramFiles)
            .transform([](const std::u16string& text) { return std::wstring(text.begin(), text.end()); })
            .value_or(L"");
    ASSERT_FALSE(programs.empty());
    const testing::ScopedEnv w6432(L"ProgramW6432", temp.path().wstring());
    const testing::ScopedEnv program_files(L"ProgramFiles", temp.path().wstring());
    std::wstring lower = programs;
    CharLowerBuffW(lower.data(), static_cast<DWORD>(lower.size()));
    std::wstring forward = programs;
    std::replace(forward.begin(), forward.end(), L'\\', L'/');
    const struct {
        std::wstring folder;
        bool inherits;
    } rows[] = {
        {programs + L"\\Demo", true},
        {programs + L"\\.\\Demo", true},
        {programs + L"\\Demo\\", true},
        {lower + L"\\Demo", true},
        {forward + L"/Demo", true},
        {programs + L"\\..\\Demo", false},
        {programs + L"\\Demo\\..\\..\\Demo", false},
        {programs + L"x\\Demo", false},
        {temp.path().wstring() + L"\\Demo", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(utf8_from_wide(row.folder));
        EXPECT_EQ(inherits_programs_protection(system, row.folder), row.inherits);
    }
}

// Everyone's shortcuts go to everyone's known folders, wherever the user's variables point, and the
// uninstall removes them there.
TEST_F(WindowsEngineTest, EveryonesShortcutsLandInTheKnownFoldersWhateverTheVariablesSay) {
    if (!system.is_admin()) {
        GTEST_SKIP() << "an installation for everyone needs an administrator";
    }
    const fs::path elsewhere = temp / L"user's own";
    ASSERT_TRUE(fsops::create_directories(elsewhere));
    const testing::ScopedEnv data(L"ProgramData", elsewhere.wstring());
    const testing::ScopedEnv pub(L"PUBLIC", elsewhere.wstring());
    InstallOptions chosen = options(false);
    chosen.per_machine = true;
    ASSERT_TRUE(install(system, bundle, program, chosen, {}));
    const fs::path start_menu =
        shortcut_path(*system.start_menu_dir(Scope::PerMachine), bundle.manifest.name);
    const fs::path desktop = shortcut_path(*system.desktop_dir(Scope::PerMachine), bundle.manifest.name);
    EXPECT_TRUE(exists_here(start_menu));
    EXPECT_TRUE(exists_here(desktop));
    EXPECT_FALSE(is_within(start_menu, elsewhere));
    EXPECT_FALSE(is_within(desktop, elsewhere));
    EXPECT_TRUE(fs::is_empty(elsewhere));

    ASSERT_TRUE(uninstall(system, bundle.manifest, folder, false, {}));
    EXPECT_FALSE(exists_here(start_menu));
    EXPECT_FALSE(exists_here(desktop));
    EXPECT_EQ(system.read_uninstall_entry_in(bundle.manifest.id, Scope::PerMachine), std::nullopt);
}

TEST_F(WindowsEngineTest, AnotherFileInUseStopsAPlainInstall) {
    ASSERT_TRUE(install(system, bundle, program, options(false), {}));
    HeldFile held(folder / L"lib\\core.dll");
    const auto refused = install(system, bundle, program, options(false), {});
    ASSERT_FALSE(refused);
    EXPECT_TRUE(std::holds_alternative<InstallError::InUse>(refused.error().value()))
        << refused.error().message();
    held.release();
    EXPECT_EQ(read_text(folder / L"lib\\core.dll"), "core 1");
    EXPECT_FALSE(exists_here(folder / L"lib\\core.dll.kavrel-new"));
}

TEST_F(WindowsEngineTest, AnUnchangedFileInUseStillStopsAPlainInstall) {
    // A holder that lets others read: the comparison sees the same bytes and would leave the file
    // alone, yet the file is in use.
    ASSERT_TRUE(install(system, bundle, program, options(false), {}));
    HeldFile held(folder / L"lib\\core.dll", FILE_SHARE_READ);
    const auto refused = install(system, bundle, program, options(false), {});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), InstallError(InstallError::InUse{(folder / L"lib\\core.dll").string()}))
        << refused.error().message();
    // As an update the unchanged file is left where it is, in use or not.
    EXPECT_TRUE(install(system, bundle, program, options(true), {}));
}

fs::path test_program_folder() {
    wchar_t buffer[MAX_PATH + 1];
    const DWORD length = GetModuleFileNameW(nullptr, buffer, MAX_PATH + 1);
    return fs::path(std::wstring(buffer, length)).parent_path();
}

// A real program started from the install folder, running until the object goes.
class RunningApp {
  public:
    explicit RunningApp(const fs::path& program)
        : event_name_(L"kavrel-test-hold-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                      std::to_wstring(++count_)),
          event_(CreateEventW(nullptr, TRUE, FALSE, event_name_.c_str())) {
        std::wstring command = L"\"" + program.wstring() + L"\" --hold " + event_name_;
        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        if (CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW,
                           nullptr, program.parent_path().c_str(), &startup, &process_) == 0) {
            ADD_FAILURE() << "can't start " << program.string() << ": error " << GetLastError();
            process_ = {};
        }
    }
    ~RunningApp() { stop(); }
    RunningApp(const RunningApp&) = delete;
    RunningApp& operator=(const RunningApp&) = delete;

    // Lets the program end and waits for it.
    void stop() {
        if (process_.hProcess != nullptr) {
            SetEvent(event_);
            WaitForSingleObject(process_.hProcess, 30'000);
            CloseHandle(process_.hThread);
            CloseHandle(process_.hProcess);
            process_ = {};
        }
        if (event_ != nullptr) {
            CloseHandle(event_);
            event_ = nullptr;
        }
    }

  private:
    static inline int count_ = 0;
    std::wstring event_name_;
    HANDLE event_;
    PROCESS_INFORMATION process_{};
};

// The app's program is a real one here: started from the install folder, it holds its own file as
// Windows' loader does. An update moves it aside and replaces it; an uninstall refuses while it runs
// and removes everything, the moved-aside file too, once it has ended. Wine's loader holds the file
// so that it can't be deleted, but lets it be opened without sharing: the in-use test can't see it
// there, so a plain install stops only at the file itself, and an uninstall goes ahead and leaves
// the running program behind.
TEST_F(WindowsEngineTest, ARunningProgramOfTheInstallFolderDuringAnUpdateAndAnUninstall) {
    const auto child = fsops::read_file(test_program_folder() / L"kavrel_test_elevated_child.exe");
    ASSERT_TRUE(child) << child.error().display();
    const Bytes program_v1(child->begin(), child->end());
    Bytes program_v2 = program_v1;
    program_v2.push_back('2');  // bytes after the image don't change how it runs
    bundle.files = {{"app.exe", program_v1}, {"lib\\core.dll", bytes_of("core 1")}};
    ASSERT_TRUE(install(system, bundle, program, options(false), {}));
    const fs::path app = folder / L"app.exe";

    Bundle next = bundle;
    next.manifest.version = "2.0";
    next.files = {{"app.exe", program_v2}, {"lib\\core.dll", bytes_of("core 2")}};
    bool hold_seen = false;
    {
        RunningApp running(app);
        hold_seen = fsops::is_in_use(app);
        const auto refused = install(system, next, program, options(false), {});
        ASSERT_FALSE(refused);
        if (hold_seen) {
            EXPECT_TRUE(std::holds_alternative<InstallError::Open>(refused.error().value()))
                << refused.error().message();
        } else {
            EXPECT_EQ(refused.error(), InstallError(InstallError::InUse{app.string()}))
                << refused.error().message();
        }
        EXPECT_EQ(fsops::read_file(app)->size(), program_v1.size());
        EXPECT_EQ(read_text(folder / L"lib\\core.dll"), "core 1");

        const auto updated = install(system, next, program, options(true), {});
        ASSERT_TRUE(updated) << updated.error().message();
        EXPECT_EQ(fsops::read_file(app)->size(), program_v2.size());
        EXPECT_EQ(fsops::read_file(folder / L"app.exe.kavrel-old")->size(), program_v1.size());
    }
    {
        RunningApp running(app);
        const auto result = uninstall(system, next.manifest, folder, false, {});
        ASSERT_FALSE(result);
        EXPECT_TRUE(exists_here(app));
        if (!hold_seen) {
            // The running program can't be deleted (Wine): it stays listed, with the uninstaller, so
            // the next uninstall removes it, and this one says so.
            EXPECT_TRUE(result.error().message().starts_with(app.string() + " couldn't be removed: ") ||
                        result.error() == InstallError(InstallError::InUse{app.string()}))
                << result.error().message();
            EXPECT_FALSE(exists_here(folder / L"lib"));
            EXPECT_FALSE(exists_here(folder / L"app.exe.kavrel-old"));
            EXPECT_EQ(read_text(folder / L".kavrel\\files"), "app.exe");
            EXPECT_TRUE(exists_here(folder / L"Uninstall.exe"));
        } else {
            EXPECT_TRUE(std::holds_alternative<InstallError::Open>(result.error().value()))
                << result.error().message();
            EXPECT_TRUE(system.read_uninstall_entry(bundle.manifest.id).has_value());
        }
    }
    const auto removed = uninstall(system, next.manifest, folder, false, {});
    ASSERT_TRUE(removed) << removed.error().message();
    std::string left;
    std::error_code ignored;
    for (fs::recursive_directory_iterator it(folder, ignored), end; !ignored && it != end; it.increment(ignored)) {
        left += it->path().lexically_relative(folder).string() + " ";
    }
    // Under Wine a program that has just ended may still hold its file for a moment, so only the
    // listed files are sure to be gone there; the folder goes with them on Windows.
    EXPECT_FALSE(exists_here(folder / L".kavrel")) << left;
    if (hold_seen) {
        EXPECT_FALSE(exists_here(folder)) << left;
    }
}

// The fault matrix on the Windows backend: an update that fails at any one file operation loses no
// file of the earlier version, and the next update finishes the work.
TEST_F(WindowsEngineTest, AnUpdateFailingAtAnyFileOperationLosesNothing) {
    const ScopedNewFileWriterPolicy one_thread({0, 0});
    Bundle next = bundle;
    next.manifest.version = "2.0";
    next.files = {{"app.exe", bytes_of("MZ version 2")},
                  {"lib\\core.dll", bytes_of("core 2")},
                  {"lib\\new.dll", bytes_of("new 2")}};
    const std::pair<fsops::Operation, fsops::Fault> plans[] = {
        {fsops::Operation::WriteFile, fsops::Fault::DiskFull},
        {fsops::Operation::Rename, fsops::Fault::InUse},
        {fsops::Operation::Rename, fsops::Fault::PermissionDenied},
        {fsops::Operation::RemoveFile, fsops::Fault::PermissionDenied},
        {fsops::Operation::CreateDirectories, fsops::Fault::PermissionDenied},
    };
    for (const auto& [operation, fault] : plans) {
        for (int failing = 1;; ++failing) {
            SCOPED_TRACE("operation " + std::to_string(static_cast<int>(operation)) + ", call " +
                         std::to_string(failing));
            ASSERT_TRUE(fsops::remove_tree(folder) || !exists_here(folder));
            ASSERT_TRUE(install(system, bundle, program, options(false), {}));
            int seen = 0;
            std::expected<UninstallEntry, InstallError> result;
            {
                const fsops::ScopedFaultHook hook(
                    [&](const fsops::Call& call) -> std::optional<fsops::Fault> {
                        return call.operation == operation && ++seen == failing ? std::optional(fault)
                                                                                : std::nullopt;
                    });
                result = install(system, next, program, options(true), {});
            }
            if (seen < failing) {
                ASSERT_TRUE(result) << result.error().message();
                break;  // every call of that operation has failed once
            }
            for (const auto& [path, old_content, new_content] :
                 {std::tuple{L"app.exe", "MZ version 1", "MZ version 2"},
                  std::tuple{L"lib\\core.dll", "core 1", "core 2"}}) {
                const auto now = read_text(folder / path);
                if (now) {
                    EXPECT_TRUE(*now == old_content || *now == new_content) << *now;
                } else {
                    EXPECT_EQ(read_text(fs::path(folder / path).concat(L".kavrel-old")), old_content)
                        << "lost";
                }
            }
            const auto again = install(system, next, program, options(true), {});
            ASSERT_TRUE(again) << again.error().message();
            EXPECT_EQ(read_text(folder / L"app.exe"), "MZ version 2");
            EXPECT_EQ(read_text(folder / L"lib\\core.dll"), "core 2");
            EXPECT_EQ(read_text(folder / L"lib\\new.dll"), "new 2");
            EXPECT_FALSE(exists_here(folder / L"old.dll"));
        }
    }
}

// Enough new files for the writer threads as the engine sets them for this machine: each file gets
// its own bytes, a path given twice in other letter cases keeps its last copy, and a stray file
// where a new one goes is replaced through its sibling in its turn.
TEST_F(WindowsEngineTest, ManyNewFilesAreWrittenOnThreads) {
    constexpr int kFiles = 300;
    ASSERT_GE(kFiles, static_cast<int>(new_file_writer_policy().min_files));
    bundle.files = {{"app.exe", bytes_of("MZ version 1")}};
    for (int i = 0; i < kFiles; ++i) {
        bundle.files.push_back(AppFile{"pkg" + std::to_string(i % 7) + "\\file" + std::to_string(i) + ".txt",
                                       bytes_of("content of file " + std::to_string(i))});
    }
    bundle.files.push_back(AppFile{"PKG3\\FILE10.TXT", bytes_of("the last copy")});
    write_text(folder / L"pkg5\\file40.txt", "a stray file, longer than the new content");

    const auto installed = install(system, bundle, program, options(false), {});
    ASSERT_TRUE(installed) << installed.error().message();
    for (int i = 0; i < kFiles; ++i) {
        const auto path =
            fs::path(L"pkg" + std::to_wstring(i % 7)) / (L"file" + std::to_wstring(i) + L".txt");
        EXPECT_EQ(read_text(folder / path),
                  i == 10 ? "the last copy" : "content of file " + std::to_string(i))
            << path.string();
        EXPECT_FALSE(exists_here(fs::path(folder / path).concat(L".kavrel-new"))) << path.string();
    }
}

}  // namespace
}  // namespace kavrel::bundle
