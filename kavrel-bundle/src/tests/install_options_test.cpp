/*
 * Checks which folder, scope and shortcuts an install starts out with, using a RecordingSystem
 * rooted in a temporary folder. An existing registration decides folder and scope; otherwise they
 * come from the manifest and the system's programs folder. Yes and No for a shortcut hold in both
 * cases, while Ask depends on the registration: with one, it keeps whichever shortcuts are there
 * now; without one, it gives a start menu shortcut but no desktop one. The last two tests cover
 * the helpers for the default folder and for finding a shortcut.
 */
#include "kavrel-bundle/src/engine/install_options.hpp"

#include <gtest/gtest.h>

#include "kavrel-bundle/src/tests/engine_fixture.hpp"
#include "kavrel-bundle/src/tests/recording_system.hpp"

// GCC 12 warns about members left to their defaults even in designated initialisers; the rows below
// name only what differs from the defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace kavrel::bundle {
namespace {

using testing::RecordingSystem;
using testing::TempFolder;
using testing::write_text;
namespace fs = std::filesystem;

// One situation: the manifest's choices, what is registered, which shortcut files exist, whether the
// system has programs folders; and the options that must come out.
struct Row {
    const char* name;
    Choice all_users = Choice::Ask;
    Choice start_menu = Choice::Yes;
    Choice desktop = Choice::Ask;
    // Has three states: empty means not registered, false registered for one user, true registered
    // for everyone.
    std::optional<bool> registered_per_machine;  // registered at "<root>/custom/Demo" in that scope
    // Takes effect only together with registered_per_machine, because the loop writes shortcut
    // files only for registered rows.
    bool start_menu_shortcut = false;            // "Demo.lnk" present in the registered scope
    bool desktop_shortcut = false;
    bool has_programs = true;
    // Expected; folder relative to the system's root, empty for no options.
    std::string folder;
    // A row that leaves out this or either flag below still checks it, expecting false.
    bool per_machine = false;
    bool start_menu_chosen = false;
    bool desktop_chosen = false;
};

TEST(InitialInstallOptions, FollowTheRegistrationElseTheManifest) {
    // Designated initialisers must follow the order of the members in Row. As an example, the row
    // "registered for everyone, ask looks in that scope" puts Demo.lnk only under desktop/machine,
    // so desktop comes out true and start menu false, although Ask with nothing registered would
    // turn the start menu on.
    const Row rows[] = {
        {.name = "defaults, nothing registered", .folder = "programs/user/Demo", .start_menu_chosen = true},
        {.name = "all_users yes",
         .all_users = Choice::Yes,
         .folder = "programs/machine/Demo",
         .per_machine = true,
         .start_menu_chosen = true},
        {.name = "all_users no, start menu ask, desktop yes",
         .all_users = Choice::No,
         .start_menu = Choice::Ask,
         .desktop = Choice::Yes,
         .folder = "programs/user/Demo",
         .start_menu_chosen = true,
         .desktop_chosen = true},
        {.name = "start menu no", .start_menu = Choice::No, .folder = "programs/user/Demo"},
        {.name = "no programs folder, nothing registered", .has_programs = false},
        {.name = "registered for everyone in a folder of the user's choice",
         .all_users = Choice::No,
         .registered_per_machine = true,
         .folder = "custom/Demo",
         .per_machine = true,
         .start_menu_chosen = true},
        {.name = "registered, no programs folder needed",
         .registered_per_machine = false,
         .has_programs = false,
         .folder = "custom/Demo",
         .start_menu_chosen = true},
        {.name = "registered, ask keeps the shortcuts there now",
         .start_menu = Choice::Ask,
         .desktop = Choice::Ask,
         .registered_per_machine = false,
         .start_menu_shortcut = true,
         .desktop_shortcut = false,
         .folder = "custom/Demo",
         .start_menu_chosen = true},
        {.name = "registered for everyone, ask looks in that scope",
         .start_menu = Choice::Ask,
         .desktop = Choice::Ask,
         .registered_per_machine = true,
         .start_menu_shortcut = false,
         .desktop_shortcut = true,
         .folder = "custom/Demo",
         .per_machine = true,
         .desktop_chosen = true},
        {.name = "registered, no means no even with a shortcut present",
         .start_menu = Choice::No,
         .desktop = Choice::No,
         .registered_per_machine = false,
         .start_menu_shortcut = true,
         .desktop_shortcut = true,
         .folder = "custom/Demo"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new folder and system for each row keep registrations and shortcut files from leaking
        // into the next one.
        TempFolder temp;
        RecordingSystem system(temp.path());
        system.has_programs = row.has_programs;
        Manifest manifest = testing::test_manifest();
        manifest.all_users = row.all_users;
        manifest.shortcuts = {row.start_menu, row.desktop};
        // Tests whether a value is present, not what it is, so a per-user registration (false)
        // enters this block too.
        if (row.registered_per_machine) {
            UninstallEntry entry;
            // The registration carries the manifest's own id, which ties it to the app whose
            // options are asked for.
            entry.id = manifest.id;
            entry.install_location = temp / "custom/Demo";
            entry.per_machine = *row.registered_per_machine;
            system.register_entry(entry);
            const char* scope = *row.registered_per_machine ? "machine" : "user";
            if (row.start_menu_shortcut) {
                write_text(temp / "start-menu" / scope / "Demo.lnk", "x");
            }
            if (row.desktop_shortcut) {
                write_text(temp / "desktop" / scope / "Demo.lnk", "x");
            }
        }
        const auto options = initial_install_options(system, manifest);
        if (row.folder.empty()) {
            EXPECT_EQ(options, std::nullopt);
            // Goes on to the next row, since the checks below need options to look into.
            continue;
        }
        ASSERT_TRUE(options);
        EXPECT_EQ(options->folder, temp / row.folder);
        EXPECT_EQ(options->per_machine, row.per_machine);
        EXPECT_EQ(options->start_menu, row.start_menu_chosen);
        EXPECT_EQ(options->desktop, row.desktop_chosen);
        // Holds for registered rows as well: finding an earlier install doesn't by itself set
        // update.
        EXPECT_FALSE(options->update);
    }
}

// The app is registered here so that Ask looks for present shortcuts. Without a registration, Ask
// would choose the start menu, as the table above shows.
TEST(InitialInstallOptions, AskWithoutAShortcutFolderMeansNoShortcut) {
    TempFolder temp;
    RecordingSystem system(temp.path());
    system.has_start_menu = false;
    system.has_desktop = false;
    Manifest manifest = testing::test_manifest();
    manifest.shortcuts = {Choice::Ask, Choice::Ask};
    UninstallEntry entry;
    entry.id = manifest.id;
    entry.install_location = temp / "custom/Demo";
    system.register_entry(entry);
    const auto options = initial_install_options(system, manifest);
    ASSERT_TRUE(options);
    EXPECT_FALSE(options->start_menu);
    EXPECT_FALSE(options->desktop);
}

TEST(DefaultInstallFolder, IsTheProgramsFolderOfTheScopeWithTheName) {
    TempFolder temp;
    RecordingSystem system(temp.path());
    EXPECT_EQ(default_install_folder(system, "My App", Scope::PerMachine), temp / "programs/machine/My App");
    EXPECT_EQ(default_install_folder(system, "My App", Scope::PerUser), temp / "programs/user/My App");
    // The same system object gives a folder before this change and none after it, so the result
    // follows the system's state at the time of the call.
    system.has_programs = false;
    EXPECT_EQ(default_install_folder(system, "My App", Scope::PerUser), std::nullopt);
}

TEST(ShortcutExists, LooksForTheNameWithLnk) {
    TempFolder temp;
    EXPECT_FALSE(shortcut_exists("Demo", temp.path()));
    write_text(temp / "Demo.lnk", "x");
    EXPECT_TRUE(shortcut_exists("Demo", temp.path()));
    // A folder that doesn't exist counts as having no shortcut, so callers needn't check for the
    // folder first.
    EXPECT_FALSE(shortcut_exists("Demo", temp / "missing"));
}

}  // namespace
}  // namespace kavrel::bundle
