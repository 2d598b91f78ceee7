/*
 * Tests the system layer that plays the parts of Windows an installer needs with files below one
 * root folder: program folders, registry keys as JSON, shell links, in-use checks and elevation.
 * The root and the administrator state come from environment variables, which the tests steer with
 * ScopedEnv, so a variable must be in place before the call that reads it. Entries go through the
 * system object and back, and the key files are also read or written directly, which fixes their
 * format.
 */
#include "kavrel-bundle/src/system/host_system.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>

#include "kavrel-bundle/src/fsops/faults.hpp"
#include "kavrel-bundle/src/fsops/fsops.hpp"
#include "kavrel-bundle/src/system/host_registry.hpp"
#include "kavrel-bundle/src/system/host_shortcut.hpp"
#include "kavrel-bundle/src/tests/engine_fixture.hpp"

namespace kavrel::bundle {
namespace {

using testing::exists_here;
using testing::HeldFile;
using testing::read_text;
using testing::ScopedEnv;
using testing::TempFolder;
using testing::write_text;
namespace fs = std::filesystem;

// Gives each test its own root. Members are built in the order of their declaration, so the folder
// exists before the variable names it; they are torn down in reverse, so the variable is put back
// before the folder goes.
class HostSystemTest : public ::testing::Test {
  protected:
    // A complete entry whose files needn't exist for it to be registered. The uninstaller lies in
    // the install folder, so a test that changes the folder changes this path with it.
    UninstallEntry entry(bool per_machine = false) const {
        UninstallEntry result;
        result.id = "demo-app";
        result.name = "Demo";
        result.version = "2.1";
        result.install_location = temp / "Apps/Demo";
        result.exe = temp / "Apps/Demo/bin/demo.exe";
        result.uninstaller = temp / "Apps/Demo/Uninstall.exe";
        result.publisher = "Maker";
        result.homepage = "https://example.org";
        result.estimated_size_kib = 12;
        result.per_machine = per_machine;
        return result;
    }

    TempFolder temp;
    ScopedEnv root{"KAVREL_HOST_ROOT", temp.path().string()};
    HostSystem system;
};

TEST_F(HostSystemTest, FoldersLieUnderTheRootByScope) {
    EXPECT_EQ(system.programs_dir(Scope::PerUser), temp / "programs/user");
    EXPECT_EQ(system.programs_dir(Scope::PerMachine), temp / "programs/machine");
    EXPECT_EQ(system.start_menu_dir(Scope::PerUser), temp / "start-menu/user");
    EXPECT_EQ(system.start_menu_dir(Scope::PerMachine), temp / "start-menu/machine");
    EXPECT_EQ(system.desktop_dir(Scope::PerUser), temp / "desktop/user");
    EXPECT_EQ(system.desktop_dir(Scope::PerMachine), temp / "desktop/public");
    EXPECT_EQ(system.app_data_dir(AppDataFolder::Roaming), temp / "appdata/roaming");
    EXPECT_EQ(system.app_data_dir(AppDataFolder::Local), temp / "appdata/local");
    EXPECT_FALSE(system.temp_dir().value().empty());
}

TEST_F(HostSystemTest, TheRootFallsBackToTheDataFolders) {
    // Hides the root that the fixture set. The inner scope ends before the second lookup, so its
    // XDG_DATA_HOME is gone by then.
    ScopedEnv no_root("KAVREL_HOST_ROOT", std::nullopt);
    {
        ScopedEnv data("XDG_DATA_HOME", "/data/home");
        EXPECT_EQ(HostSystem::root(), fs::path("/data/home/kavrel-host"));
    }
    ScopedEnv no_data("XDG_DATA_HOME", "");
    ScopedEnv home("HOME", "/home/someone");
    EXPECT_EQ(HostSystem::root(), fs::path("/home/someone/.local/share/kavrel-host"));
}

TEST_F(HostSystemTest, AnEntryReadsBackFromTheRootOfItsScope) {
    ASSERT_TRUE(system.write_uninstall_entry(entry(/*per_machine=*/true)));
    EXPECT_TRUE(exists_here(temp / "registry/machine/demo-app.json"));
    // The reader is given no scope: it has to find the entry under the machine root by itself and
    // report per_machine accordingly.
    EXPECT_EQ(system.read_uninstall_entry("demo-app"), entry(true));

    // Registered in both scopes: the user's entry wins.
    UninstallEntry mine = entry(false);
    mine.install_location = temp / "Mine/Demo";
    mine.uninstaller = temp / "Mine/Demo/Uninstall.exe";
    ASSERT_TRUE(system.write_uninstall_entry(mine));
    EXPECT_EQ(system.read_uninstall_entry("demo-app"), mine);
    EXPECT_EQ(system.read_uninstall_entry("other-app"), std::nullopt);
}

TEST_F(HostSystemTest, TheKeyHoldsTheValuesWindowsWrites) {
    UninstallEntry big = entry();
    // This doesn't fit the 32 bits of a DWORD. It has to be capped at 4,294,967,295; cut to its
    // low 32 bits it would become 705,032,704.
    big.estimated_size_kib = 5'000'000'000;
    ASSERT_TRUE(system.write_uninstall_entry(big));
    const auto values = host::read_key(HostSystem::registry_file("demo-app", Scope::PerUser));
    ASSERT_TRUE(values);
    std::vector<std::string> names;
    for (const auto& value : *values) {
        names.push_back(value.name);
    }
    EXPECT_EQ(names,
              (std::vector<std::string>{"DisplayName", "DisplayVersion", "DisplayIcon", "InstallLocation",
                                        "UninstallString", "QuietUninstallString", "EstimatedSize",
                                        "NoModify", "NoRepair", "Publisher", "URLInfoAbout", "KavrelExe"}));
    const std::string uninstaller = (temp / "Apps/Demo/Uninstall.exe").string();
    // Gives the text only when the value exists with the expected registry type, so the right text
    // under the wrong type fails too.
    const auto text_of = [&](std::string_view name) {
        const auto* value = host::find_value(*values, name);
        return value != nullptr && value->kind == RegistryKind::Sz ? std::optional(value->text)
                                                                   : std::nullopt;
    };
    const auto number_of = [&](std::string_view name) {
        const auto* value = host::find_value(*values, name);
        return value != nullptr && value->kind == RegistryKind::Dword ? std::optional(value->number)
                                                                      : std::nullopt;
    };
    // The path is quoted because the string is a command line, where a space could otherwise end
    // the program's name. The option stands after the closing quote.
    EXPECT_EQ(text_of("UninstallString"), '"' + uninstaller + '"');
    EXPECT_EQ(text_of("QuietUninstallString"), '"' + uninstaller + "\" --quiet");
    EXPECT_EQ(text_of("DisplayIcon"), (temp / "Apps/Demo/bin/demo.exe").string());
    EXPECT_EQ(text_of("KavrelExe"), text_of("DisplayIcon"));
    EXPECT_EQ(number_of("EstimatedSize"), 4294967295u);
    EXPECT_EQ(number_of("NoModify"), 1u);
    EXPECT_EQ(number_of("NoRepair"), 1u);
}

TEST_F(HostSystemTest, ReadingFollowsTheRegistrysRules) {
    const auto user_key = HostSystem::registry_file("demo-app", Scope::PerUser);
    const auto machine_key = HostSystem::registry_file("demo-app", Scope::PerMachine);
    // A user entry without "KavrelExe" is passed over for a complete machine entry.
    write_text(user_key, R"({"values": [
        {"name": "InstallLocation", "type": "REG_SZ", "data": "/user/Demo"},
        {"name": "DisplayName", "type": "REG_SZ", "data": "Demo"}]})");
    // Each value tries one rule: names match without case, an expandable string is taken as it
    // stands, a list is joined by line breaks, and a number stored as text doesn't count, which
    // leaves the size at 0.
    write_text(machine_key, R"({"values": [
        {"name": "installlocation", "type": "REG_EXPAND_SZ", "data": "%ProgramFiles%/Demo"},
        {"name": "DisplayName", "type": "REG_MULTI_SZ", "data": ["Demo", "Two"]},
        {"name": "EstimatedSize", "type": "REG_SZ", "data": "12"},
        {"name": "KavrelExe", "type": "REG_SZ", "data": "/x/demo.exe"}]})");
    const auto found = system.read_uninstall_entry("demo-app");
    ASSERT_TRUE(found);
    EXPECT_TRUE(found->per_machine);
    EXPECT_EQ(found->install_location, fs::path("%ProgramFiles%/Demo"));  // never expanded
    // No UninstallString is given, so the path is built from the install folder.
    EXPECT_EQ(found->uninstaller, fs::path("%ProgramFiles%/Demo/Uninstall.exe"));
    EXPECT_EQ(found->name, "Demo\nTwo");
    EXPECT_EQ(found->version, "");
    EXPECT_EQ(found->estimated_size_kib, 0u);
    EXPECT_EQ(found->publisher, std::nullopt);

    // A damaged key counts as absent.
    write_text(machine_key, "{not json");
    // The user's key still lacks "KavrelExe", so neither scope gives an entry.
    EXPECT_EQ(system.read_uninstall_entry("demo-app"), std::nullopt);
}

TEST_F(HostSystemTest, WritingKeepsValuesItDoesntWriteAndIsAtomic) {
    ASSERT_TRUE(system.write_uninstall_entry(entry()));
    UninstallEntry plain = entry();
    // Writing merges into the existing key, so the earlier "Maker" is still read afterwards. A
    // caller can't clear the publisher by leaving it out.
    plain.publisher.reset();
    plain.version = "3.0";
    ASSERT_TRUE(system.write_uninstall_entry(plain));
    const auto found = system.read_uninstall_entry("demo-app");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->publisher, "Maker");
    EXPECT_EQ(found->version, "3.0");

    const auto key = HostSystem::registry_file("demo-app", Scope::PerUser);
    const auto before = read_text(key);
    fsops::ScopedFaultHook hook([](const fsops::Call& call) -> std::optional<fsops::Fault> {
        return call.operation == fsops::Operation::WriteFile ? std::optional(fsops::Fault::DiskFull)
                                                             : std::nullopt;
    });
    const auto failed = system.write_uninstall_entry(entry());
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().kind(), SystemError::Kind::StorageFull);
    // A forced full disk leaves half of the content in the file being written. That can't be the
    // key itself, or its text would have changed, and the next check shows that no partial file is
    // left beside it.
    EXPECT_EQ(read_text(key), before);
    EXPECT_EQ(testing::tree_of(key.parent_path()), std::vector<std::string>{"demo-app.json"});
}

TEST_F(HostSystemTest, DeletingTouchesOnlyTheAppsOwnKey) {
    ASSERT_TRUE(system.write_uninstall_entry(entry()));
    UninstallEntry other = entry();
    other.id = "other-app";
    ASSERT_TRUE(system.write_uninstall_entry(other));

    EXPECT_TRUE(system.delete_uninstall_entry("demo-app", Scope::PerMachine));  // not registered there
    EXPECT_TRUE(system.delete_uninstall_entry("demo-app", Scope::PerUser));
    EXPECT_EQ(system.read_uninstall_entry("demo-app"), std::nullopt);
    // Ids that aren't plain names: pasted into a path, the last would resolve to the other app's
    // key. The calls report success but must delete nothing of that app, which the final read
    // confirms.
    for (const char* id : {"", "..", "../user", "other-app/../other-app"}) {
        EXPECT_TRUE(system.delete_uninstall_entry(id, Scope::PerUser)) << id;
    }
    EXPECT_TRUE(system.read_uninstall_entry("other-app"));
}

TEST_F(HostSystemTest, ShortcutsNeedTheirTargetAndMakeTheirFolder) {
    write_text(temp / "Apps/Demo/demo.exe", "program");
    const auto shortcut = temp / "start-menu/user/Demo.lnk";
    ASSERT_TRUE(system.create_shortcut(shortcut, temp / "Apps/Demo/demo.exe", "A demo"));
    // A real shell link: its 76-byte header with the link class, the target named through "Z:".
    const auto bytes = fsops::read_file(shortcut);
    ASSERT_TRUE(bytes);
    ASSERT_GT(bytes->size(), 76u);
    // 0x4C is 76, the header's own size, stored low byte first.
    EXPECT_EQ((*bytes)[0], 0x4C);
    EXPECT_EQ((*bytes)[4], 0x01);
    EXPECT_EQ((*bytes)[5], 0x14);
    // The link holds its texts as UTF-16 with the low byte first, so each unit becomes two bytes:
    // 'A' is searched for as 41 00.
    const auto holds_utf16 = [&](std::u16string_view text) {
        std::vector<std::uint8_t> pattern;
        for (const char16_t unit : text) {
            pattern.push_back(static_cast<std::uint8_t>(unit));
            pattern.push_back(static_cast<std::uint8_t>(unit >> 8));
        }
        return std::search(bytes->begin(), bytes->end(), pattern.begin(), pattern.end()) != bytes->end();
    };
    EXPECT_TRUE(holds_utf16(u"A demo"));
    EXPECT_TRUE(holds_utf16(host::windows_name(temp / "Apps/Demo/demo.exe")));
    EXPECT_EQ(host::windows_name("/opt/apps/demo.exe"), u"Z:\\opt\\apps\\demo.exe");

    const auto missing =
        system.create_shortcut(temp / "desktop/user/Demo.lnk", temp / "Apps/missing.exe", "x");
    ASSERT_FALSE(missing);
    // The "io:" prefix tells a missing target from a folder that can't be made, whose error below
    // comes without it.
    EXPECT_EQ(missing.error().display(), "io:No such file or directory (os error 2)");
    EXPECT_FALSE(exists_here(temp / "desktop/user/Demo.lnk"));

    write_text(temp / "blocked", "a file");
    const auto no_folder =
        system.create_shortcut(temp / "blocked/Demo.lnk", temp / "Apps/Demo/demo.exe", "x");
    ASSERT_FALSE(no_folder);
    EXPECT_FALSE(no_folder.error().display().starts_with("io:"));
}

TEST_F(HostSystemTest, InUseAndAdministrator) {
    write_text(temp / "app.exe", "x");
    EXPECT_FALSE(system.is_file_in_use(temp / "app.exe"));
    EXPECT_FALSE(system.is_file_in_use(temp / "missing.exe"));
    {
        HeldFile held(temp / "app.exe");
        EXPECT_TRUE(system.is_file_in_use(temp / "app.exe"));
    }
    EXPECT_EQ(read_text(temp / "app.exe"), "x");

    {
        ScopedEnv admin("KAVREL_HOST_ADMIN", "1");
        EXPECT_TRUE(system.is_admin());
    }
    ScopedEnv not_admin("KAVREL_HOST_ADMIN", "0");
    // "0" doesn't take rights away: the answer then depends on the real user, so the test also
    // holds when run as root.
    EXPECT_EQ(system.is_admin(), ::geteuid() == 0);
}

TEST_F(HostSystemTest, ElevationRunsTheProgramAgainAsAdministrator) {
    // The parent isn't marked as administrator, so the "1" that the script sees must have been set
    // for the child.
    ScopedEnv not_admin("KAVREL_HOST_ADMIN", "0");
    const fs::path shell = "/bin/sh";
    // Each argument arrives as it was given, and the child sees "KAVREL_HOST_ADMIN=1".
    const std::vector<std::string> check = {
        "-c",
        R"(test "$KAVREL_HOST_ADMIN" = 1 || exit 9; test "$1" = "a b" || exit 8; test "$2" = '"q"\' || exit 7)",
        "sh", "a b", "\"q\"\\"};
    EXPECT_EQ(system.run_elevated(shell, check), 0u);
    EXPECT_EQ(system.run_elevated(shell, {"-c", "exit 3"}), 3u);
    // A child killed by a signal has no exit code of its own; it is reported as 1.
    EXPECT_EQ(system.run_elevated(shell, {"-c", "kill -9 $$"}), 1u);

    const auto missing = system.run_elevated(temp / "missing-program", {});
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().kind(), SystemError::Kind::NotFound);

    ScopedEnv decline("KAVREL_HOST_ELEVATION", "decline");
    const auto declined = system.run_elevated(shell, {"-c", "exit 0"});
    ASSERT_FALSE(declined);
    EXPECT_EQ(declined.error().kind(), SystemError::Kind::PermissionDenied);
    EXPECT_EQ(declined.error().display(), "permission denied");
    // A declined request isn't a failed system call, so it has a kind but no code, and its text
    // lacks the "(os error N)" ending.
    EXPECT_EQ(declined.error().code(), std::nullopt);
}

}  // namespace
}  // namespace kavrel::bundle
