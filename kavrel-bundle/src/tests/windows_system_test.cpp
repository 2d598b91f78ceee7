// WindowsSystem's folders, in-use test and elevation against the real system (under Wine in CI).

#include "kavrel-bundle/src/system/windows_system.hpp"

#include <windows.h>

#include <objbase.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include "kavrel-bundle/src/core/utf16.hpp"
#include "kavrel-bundle/src/tests/win32_fixture.hpp"

namespace kavrel::bundle {
namespace {

using testing::HeldFile;
using testing::read_text;
using testing::ScopedEnv;
using testing::TempFolder;
using testing::write_text;
namespace fs = std::filesystem;

// The folder of this test program, where the build puts the child program too.
fs::path own_folder() {
    wchar_t buffer[MAX_PATH + 1];
    const DWORD length = GetModuleFileNameW(nullptr, buffer, MAX_PATH + 1);
    return fs::path(std::wstring(buffer, length)).parent_path();
}

// The variables that once named everyone's folders are the user's to set (an elevated process of
// the user gets them from the user's profile): pointed elsewhere, they move nothing.
TEST(WindowsSystem, EveryonesFoldersAreKnownFoldersWhateverTheEnvironmentSays) {
    const WindowsSystem system;
    const auto known = [](const KNOWNFOLDERID& id) {
        PWSTR buffer = nullptr;
        std::optional<fs::path> path;
        if (SUCCEEDED(SHGetKnownFolderPath(id, 0, nullptr, &buffer))) {
            path = fs::path(buffer);
        }
        CoTaskMemFree(buffer);
        return path;
    };
    const auto programs = known(FOLDERID_ProgramFiles);
    const auto start_menu = known(FOLDERID_CommonPrograms);
    const auto desktop = known(FOLDERID_PublicDesktop);
    ASSERT_TRUE(programs && start_menu && desktop);
    const TempFolder temp;
    const std::wstring elsewhere = temp.path().wstring();
    ScopedEnv w6432(L"ProgramW6432", elsewhere);
    ScopedEnv files(L"ProgramFiles", elsewhere);
    ScopedEnv data(L"ProgramData", elsewhere);
    ScopedEnv pub(L"PUBLIC", elsewhere);
    EXPECT_EQ(system.programs_dir(Scope::PerMachine), programs);
    EXPECT_EQ(system.start_menu_dir(Scope::PerMachine), start_menu);
    EXPECT_EQ(system.desktop_dir(Scope::PerMachine), desktop);
}

TEST(WindowsSystem, TheUsersFoldersAreKnownFolders) {
    const WindowsSystem system;
    // Not from the environment: changing it changes nothing.
    ScopedEnv local(L"LOCALAPPDATA", L"X:\\elsewhere");
    const auto local_data = system.app_data_dir(AppDataFolder::Local);
    const auto roaming_data = system.app_data_dir(AppDataFolder::Roaming);
    ASSERT_TRUE(local_data && roaming_data);
    EXPECT_NE(*local_data, fs::path(L"X:\\elsewhere"));
    EXPECT_NE(*local_data, *roaming_data);
    EXPECT_EQ(system.programs_dir(Scope::PerUser), *local_data / L"Programs");
    EXPECT_EQ(system.start_menu_dir(Scope::PerUser),
              *roaming_data / L"Microsoft\\Windows\\Start Menu\\Programs");
    const auto desktop = system.desktop_dir(Scope::PerUser);
    ASSERT_TRUE(desktop);
    EXPECT_TRUE(desktop->is_absolute());
    const auto temp = system.temp_dir();
    ASSERT_TRUE(temp) << temp.error().display();
    EXPECT_TRUE(temp->is_absolute());
}

// Windows reports the temporary folder with a trailing separator; the folder is given without it,
// so that another path of the same folder compares equal.
TEST(WindowsSystem, TheTemporaryFolderHasNoTrailingSeparator) {
    const WindowsSystem system;
    for (const wchar_t* value : {L"C:\\Kavrel Temp\\", L"C:\\Kavrel Temp"}) {
        ScopedEnv tmp(L"TMP", value);
        const auto temp = system.temp_dir();
        ASSERT_TRUE(temp) << temp.error().display();
        EXPECT_EQ(*temp, fs::path(L"C:\\Kavrel Temp"));
    }
}

TEST(WindowsSystem, AFileIsInUseWhileAnotherHandleHoldsIt) {
    const WindowsSystem system;
    TempFolder temp;
    const fs::path file = temp / L"app.exe";
    write_text(file, "program");
    EXPECT_FALSE(system.is_file_in_use(temp / L"missing.exe"));
    EXPECT_FALSE(system.is_file_in_use(file));
    {
        HeldFile held(file);
        EXPECT_TRUE(system.is_file_in_use(file));
    }
    {
        HeldFile shared(file, FILE_SHARE_READ);
        EXPECT_TRUE(system.is_file_in_use(file));
    }
    EXPECT_FALSE(system.is_file_in_use(file));
    EXPECT_EQ(read_text(file), "program");
}

TEST(WindowsSystem, ElevatedChildGetsItsArgumentsAndGivesItsExitCode) {
    const WindowsSystem system;
    TempFolder temp;
    const fs::path output = temp / L"arguments.txt";
    ScopedEnv target(L"KAVREL_TEST_CHILD_OUTPUT", output.wstring());
    const std::vector<std::string> arguments = {
        "--elevated",         "install",  "--dir",
        "C:\\Apps\\My App\\", "--report", "C:\\Temp\\r.txt",
        "a\\\\\"b",           "",         "D\xc3\xa9mo \xe6\x97\xa5\xe6\x9c\xac"};
    const auto code = system.run_elevated(own_folder() / L"kavrel_test_elevated_child.exe", arguments);
    ASSERT_TRUE(code) << code.error().display();
    EXPECT_EQ(*code, 3u);
    std::string expected;
    for (const auto& argument : arguments) {
        expected += argument + "\n";
    }
    EXPECT_EQ(read_text(output), expected);
}

TEST(WindowsSystem, AProgramThatIsNotThereIsASystemError) {
    const WindowsSystem system;
    TempFolder temp;
    const auto code = system.run_elevated(temp / L"missing.exe", {"--elevated"});
    ASSERT_FALSE(code);
    // Windows says "file not found" (2); Wine, which can't show its error box without a display,
    // says "invalid window handle" (1400). Either way it is the system's code and message.
    ASSERT_TRUE(code.error().code());
    EXPECT_TRUE(code.error().display().ends_with(" (os error " + std::to_string(*code.error().code()) + ")"))
        << code.error().display();
    EXPECT_EQ(code.error().display().find_first_of("\r\n"), std::string::npos);
}

}  // namespace
}  // namespace kavrel::bundle
