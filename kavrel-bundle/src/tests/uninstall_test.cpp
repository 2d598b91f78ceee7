/*
 * Runs uninstall and its helpers on real files under a temporary folder, with a RecordingSystem in
 * place of the registry and the system's folders. A typical test lays out an installation with its
 * file list, calls run, and then compares the files left, the progress fractions and the error.
 * Together the tests pin an order: the folder and a running app are checked before the first
 * report, the registration goes next, and the files after it. They also pin what a failure must
 * leave behind, namely the list and the uninstaller, so that a second uninstall can finish the
 * work. The last tests cover copying the uninstaller out to the temporary folder.
 */
#include "kavrel-bundle/src/engine/uninstall.hpp"

#include <gtest/gtest.h>

#include "kavrel-bundle/src/core/paths.hpp"
#include "kavrel-bundle/src/engine/file_list.hpp"
#include "kavrel-bundle/src/engine/install.hpp"
#include "kavrel-bundle/src/fsops/faults.hpp"
#include "kavrel-bundle/src/tests/engine_fixture.hpp"
#include "kavrel-bundle/src/tests/recording_system.hpp"

namespace kavrel::bundle {
namespace {

using testing::exists_here;
using testing::HeldFile;
using testing::read_text;
using testing::RecordingSystem;
using testing::TempFolder;
using testing::test_bundle;
using testing::test_manifest;
using testing::tree_of;
using testing::write_text;
namespace fs = std::filesystem;

// googletest builds a new fixture for each test, so a test may change the manifest, the folder or
// the system's errors freely. It has to do so before calling run, which reads them at that moment.
class UninstallTest : public ::testing::Test {
  protected:
    // Lays out an installation the way install leaves one, without shortcuts or registration.
    void lay_out(const std::vector<std::string>& listed) {
        for (const auto& path : listed) {
            // Each file's text names its listed path, so a test can tell that a file is untouched.
            // Names may use either separator, but the dereference needs ones that
            // safe_relative_path accepts.
            write_text(folder / *safe_relative_path(path), "content of " + path);
        }
        // The uninstaller is written without being listed, so uninstall has to know of it by
        // itself.
        write_text(folder / "Uninstall.exe", "uninstaller");
        ASSERT_TRUE(write_file_list(folder, std::vector<std::string_view>(listed.begin(), listed.end())));
    }

    // Clears the fractions first, so that a test that runs twice sees only the latest run's
    // reports.
    std::expected<void, InstallError> run(bool remove_data = false) {
        reports.clear();
        return uninstall(system, manifest, folder, remove_data, [this](float f) { reports.push_back(f); });
    }

    // Declared before system and folder because both are initialized from it; members are built in
    // order of declaration and destroyed in reverse.
    TempFolder temp;
    RecordingSystem system{temp / "system"};
    Manifest manifest = test_manifest();
    fs::path folder = temp / "programs/Demo";
    std::vector<float> reports;
};

void expect_fractions(const std::vector<float>& actual, const std::vector<float>& expected) {
    // Stops at a difference in size, since the loop indexes both lists by the length of the first.
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        // The fractions come from float arithmetic, so they are compared with a small tolerance
        // rather than bit for bit.
        EXPECT_FLOAT_EQ(actual[i], expected[i]) << i;
    }
}

TEST_F(UninstallTest, RemovesTheListedFilesTheirFoldersAndTheFolder) {
    lay_out({"app.exe", "sub/deeper/x.dll", "sub\\y.dll"});
    write_text(folder / "app.exe.kavrel-old", "old program");
    write_text(folder / "Uninstall.exe.kavrel-old", "old uninstaller");

    ASSERT_TRUE(run());
    // 0.0, 0.2 and 1.0 are reported even with no files. The three listed files add 0.4, 0.6 and
    // 0.8, which divides the span from 0.2 to 0.8 evenly.
    expect_fractions(reports, {0.0f, 0.2f, 0.4f, 0.6f, 0.8f, 1.0f});
    EXPECT_FALSE(exists_here(folder));
    EXPECT_TRUE(exists_here(temp / "programs"));
}

TEST_F(UninstallTest, AForeignFileKeepsItsFolderAndTheInstallFolder) {
    lay_out({"app.exe", "sub/deeper/x.dll"});
    write_text(folder / "sub/notes.txt", "the user's");
    write_text(folder / "app.exe.kavrel-new", "an earlier run's leftover");

    ASSERT_TRUE(run());
    // "sub/deeper" was left empty and went, while "sub" still holds the user's notes. The
    // ".kavrel-new" file stays too, unlike the ".kavrel-old" ones in the test above, and keeps the
    // install folder with it.
    EXPECT_EQ(tree_of(folder), (std::vector<std::string>{"app.exe.kavrel-new", "sub", "sub/notes.txt"}));
}

TEST_F(UninstallTest, WithoutAListOnlyTheFixedStepsReport) {
    fs::create_directories(folder);
    ASSERT_TRUE(run());
    expect_fractions(reports, {0.0f, 0.2f, 1.0f});
    EXPECT_FALSE(exists_here(folder));
}

TEST_F(UninstallTest, ARunningAppStopsItBeforeAnyReport) {
    lay_out({"app.exe"});
    // While this object lives, app.exe counts as open. The uninstall must notice before it touches
    // anything, so the file list is still there afterwards.
    HeldFile running(folder / "app.exe");
    const auto result = run();
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message(), "Demo is open. Close it, then try again.");
    EXPECT_TRUE(reports.empty());
    EXPECT_TRUE(exists_here(folder / ".kavrel/files"));
}

TEST_F(UninstallTest, ARelativeFolderIsRefusedBeforeAnything) {
    folder = "programs/Demo";
    // Asks for the data to be removed as well, to show that even this makes no call to the system
    // when the folder is relative.
    const auto result = run(/*remove_data=*/true);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), InstallError(InstallError::Folder{"the folder must be a full path"}));
    EXPECT_TRUE(reports.empty());
    EXPECT_TRUE(system.calls().empty());
}

TEST_F(UninstallTest, TheScopeComesFromTheEntryOfThisFolderOnly) {
    // The entry registered before the uninstall, if there is one, and the scope whose shortcuts
    // and entry must go. An entry for another folder doesn't count: the third row is registered
    // for everyone elsewhere, so this uninstall works in the user's scope.
    struct Row {
        const char* name;
        std::optional<fs::path> registered_folder;
        bool registered_per_machine;
        const char* scope;
    };
    const Row rows[] = {
        {"for everyone, here", folder, true, "machine"},
        {"for everyone, with separators doubled", fs::path(folder.string() + "//"), true, "machine"},
        {"for everyone, elsewhere", temp / "programs/Other", true, "user"},
        {"not registered", std::nullopt, false, "user"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new system for each row, so that entries and recorded calls from an earlier row can't
        // satisfy the checks. The files under "system" are shared by the rows.
        RecordingSystem fresh(temp / "system");
        if (row.registered_folder) {
            UninstallEntry entry;
            entry.id = manifest.id;
            entry.install_location = *row.registered_folder;
            entry.per_machine = row.registered_per_machine;
            fresh.register_entry(entry);
        }
        for (const char* area : {"start-menu", "desktop"}) {
            write_text(temp / "system" / area / row.scope / "Demo.lnk", testing::shortcut_file_text());
        }
        lay_out({"app.exe"});
        // The empty argument is the progress callback: uninstall has to work without one.
        ASSERT_TRUE(uninstall(fresh, manifest, folder, false, {}));
        const std::string scope = row.scope;
        EXPECT_FALSE(exists_here(temp / "system/start-menu" / scope / "Demo.lnk"));
        EXPECT_FALSE(exists_here(temp / "system/desktop" / scope / "Demo.lnk"));
        const auto calls = fresh.calls();
        EXPECT_NE(std::find(calls.begin(), calls.end(), "delete_uninstall_entry " + scope), calls.end());
    }
}

// What stands at the shortcut's name is deleted only when it is a shell link, and an uninstall for
// everyone, which deletes with an administrator's rights, reaches it through no link: a Start menu
// folder made a link to a protected folder of the same shape would have the administrator delete
// a file of the user's choosing.
TEST_F(UninstallTest, OnlyAShellLinkReachedThroughNoLinkIsTheAppsShortcut) {
    // One shortcut and how it is reached. For everyone, it must be a shell link and its folder no
    // link; for a single user, only the first condition counts, as the last row shows.
    struct Row {
        const char* name;
        bool per_machine;
        bool shell_link;
        bool folder_is_link;
        bool deleted;
    };
    const Row rows[] = {
        {"everyone's shell link", true, true, false, true},
        {"everyone's, through a linked folder", true, true, true, false},
        {"everyone's plain file", true, false, false, false},
        {"the user's plain file", false, false, false, false},
        {"the user's, through a linked folder", false, true, true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TempFolder scratch;
        RecordingSystem fresh(scratch / "system");
        const fs::path installed = scratch / "programs/Demo";
        UninstallEntry entry;
        entry.id = manifest.id;
        entry.install_location = installed;
        entry.per_machine = row.per_machine;
        fresh.register_entry(entry);
        const std::string scope = row.per_machine ? "machine" : "user";
        const fs::path start_menu = scratch / "system/start-menu" / scope;
        // Where the shortcut really lies. With a linked folder, the Start menu's scope folder is
        // only a link to this one, so the check at the end looks here and sees the file itself.
        const fs::path holder = row.folder_is_link ? scratch / "protected" : start_menu;
        write_text(holder / "Demo.lnk", row.shell_link ? testing::shortcut_file_text() : "a file");
        if (row.folder_is_link) {
            // Creates only the parent, because the link itself has to take the name of the scope
            // folder.
            fs::create_directories(start_menu.parent_path());
            fs::create_directory_symlink(holder, start_menu);
        }
        write_text(installed / "app.exe", "app");
        ASSERT_TRUE(write_file_list(installed, std::vector<std::string_view>{"app.exe"}));
        ASSERT_TRUE(uninstall(fresh, manifest, installed, false, {}));
        EXPECT_EQ(exists_here(holder / "Demo.lnk"), !row.deleted);
        // A shortcut that is left alone doesn't fail the uninstall: the listed files go in every
        // row.
        EXPECT_FALSE(exists_here(installed / "app.exe"));
    }
}

TEST_F(UninstallTest, ARegistryFailureStopsBeforeAnyFile) {
    lay_out({"app.exe"});
    system.registry_delete_error = SystemError::of_kind(SystemError::Kind::PermissionDenied);
    const auto result = run();
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message(), "the app couldn't be added to Installed apps: permission denied");
    // Only 0.0 was reported, which places the removal of the entry before the 0.2 report and
    // before the first file.
    expect_fractions(reports, {0.0f});
    EXPECT_EQ(read_text(folder / "app.exe"), "content of app.exe");
}

TEST_F(UninstallTest, AListThatCantBeDeletedIsNotReportedAsSuccess) {
    lay_out({"app.exe"});
    const auto list = file_list_path(folder);
    // The hook sees the file operations made while it lives. Returning a fault makes that one
    // fail, and nullopt lets it go ahead, so here just the deletion of the list fails.
    fsops::ScopedFaultHook hook([&](const fsops::Call& call) -> std::optional<fsops::Fault> {
        if (call.operation == fsops::Operation::RemoveFile && call.path == list) {
            return fsops::Fault::PermissionDenied;
        }
        return std::nullopt;
    });
    const auto result = run();
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message(),
              list.string() + " couldn't be written: Permission denied (os error 13)");
    // The uninstaller stays, so the uninstall can be run again.
    EXPECT_TRUE(exists_here(folder / "Uninstall.exe"));
}

// A listed file that can't be deleted stays listed, with the uninstaller and the folder, so a later
// uninstall still knows it; the first such file is the error.
TEST_F(UninstallTest, WhatCantBeDeletedStaysListedAndIsReported) {
    // The deletions made to fail, the error they must give, and the exact text of the list
    // afterwards: the names left, joined by newlines with none at the end.
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, fsops::Fault>> faults;  // file -> its fault
        std::string error;                                         // after the folder and "/"
        std::string list;
    };
    const Case cases[] = {
        {"a file in use",
         {{"lib.dll", fsops::Fault::InUse}},
         "lib.dll is in use. Close the programs using it, then try again.",
         "lib.dll"},
        {"a file denied",
         {{"lib.dll", fsops::Fault::PermissionDenied}},
         "lib.dll couldn't be removed: Permission denied (os error 13). Uninstall again to remove it.",
         "lib.dll"},
        {"the moved-aside sibling in use",
         {{"lib.dll.kavrel-old", fsops::Fault::InUse}},
         "lib.dll.kavrel-old is in use. Close the programs using it, then try again.",
         "lib.dll"},
        {"two files, the first named",
         {{"sub/b.dat", fsops::Fault::InUse}, {"lib.dll", fsops::Fault::PermissionDenied}},
         "lib.dll couldn't be removed: Permission denied (os error 13). Uninstall again to remove it.",
         "lib.dll\nsub/b.dat"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(folder);
        lay_out({"app.exe", "lib.dll", "sub/b.dat"});
        write_text(folder / "lib.dll.kavrel-old", "moved aside by an update");
        {
            // The enclosing block ends the hook's life before the second run, whose deletions have
            // to succeed.
            fsops::ScopedFaultHook hook([&](const fsops::Call& call) -> std::optional<fsops::Fault> {
                for (const auto& [file, fault] : c.faults) {
                    if (call.operation == fsops::Operation::RemoveFile && call.path == folder / file) {
                        return fault;
                    }
                }
                return std::nullopt;
            });
            const auto result = run();
            ASSERT_FALSE(result);
            EXPECT_EQ(result.error().message(), path_to_utf8(folder) + "/" + c.error);
            // The run goes on past a failure: where only lib.dll fails, sub/b.dat is deleted and
            // no longer listed.
            EXPECT_EQ(read_text(file_list_path(folder)), c.list);
            EXPECT_TRUE(exists_here(folder / "Uninstall.exe"));
            EXPECT_FALSE(exists_here(folder / "app.exe"));
        }
        // Once the file can go, the next uninstall finds it in the list and removes everything.
        ASSERT_TRUE(run());
        EXPECT_FALSE(exists_here(folder));
    }
}

TEST_F(UninstallTest, OtherCleanUpFailuresAreIgnored) {
    lay_out({"app.exe", "sub/lib.dll"});
    write_text(folder / "Uninstall.exe.kavrel-old", "old uninstaller");
    // Neither of these failures concerns a listed file: one is the uninstaller's moved-aside copy,
    // the other an emptied folder. Both stay behind, and so does the install folder, yet the
    // uninstall succeeds.
    fsops::ScopedFaultHook hook([&](const fsops::Call& call) -> std::optional<fsops::Fault> {
        if ((call.operation == fsops::Operation::RemoveFile &&
             call.path == folder / "Uninstall.exe.kavrel-old") ||
            (call.operation == fsops::Operation::RemoveEmptyDirectory && call.path == folder / "sub")) {
            return fsops::Fault::InUse;
        }
        return std::nullopt;
    });
    ASSERT_TRUE(run());
    EXPECT_EQ(tree_of(folder), (std::vector<std::string>{"Uninstall.exe.kavrel-old", "sub"}));
}

TEST_F(UninstallTest, RemoveDataTakesTheDataFoldersWithoutFollowingLinks) {
    // The first component picks the folder under appdata, and the rest is the path in it. Only the
    // last folder named is the app's, so "Vendor" stays for the other app in it.
    manifest.data = {"roaming/Vendor/App", "local/App"};
    const auto roaming = temp / "system/appdata/roaming";
    const auto local = temp / "system/appdata/local";
    write_text(roaming / "Vendor/App/settings.ini", "x");
    write_text(roaming / "Vendor/Other/keep.ini", "another app's");
    write_text(local / "App/cache/blob", "x");
    write_text(temp / "precious/file.txt", "keep");
    // A link inside the data, here and in the install folder's "data" below, must be deleted as a
    // link. Following it would empty "precious".
    fs::create_directory_symlink(temp / "precious", local / "App/cache/planted");
    lay_out({"app.exe"});
    write_text(folder / "data/db.sqlite", "x");
    fs::create_directory_symlink(temp / "precious", folder / "data/planted");

    ASSERT_TRUE(run(/*remove_data=*/true));
    EXPECT_FALSE(exists_here(roaming / "Vendor/App"));
    EXPECT_TRUE(exists_here(roaming / "Vendor/Other/keep.ini"));
    EXPECT_FALSE(exists_here(local / "App"));
    EXPECT_FALSE(exists_here(folder));
    EXPECT_EQ(read_text(temp / "precious/file.txt"), "keep");
}

TEST_F(UninstallTest, RemoveDataNeverPassesALinkedFolderOnTheWay) {
    manifest.data = {"roaming/Vendor/App"};
    write_text(temp / "elsewhere/App/file.txt", "keep");
    fs::create_directories(temp / "system/appdata/roaming");
    // Here the link is a folder on the way, not something inside the data: "roaming/Vendor/App"
    // would lead to "elsewhere/App", so nothing may be deleted.
    fs::create_directory_symlink(temp / "elsewhere", temp / "system/appdata/roaming/Vendor");
    remove_app_data(system, manifest, folder, InstallFolderData::Remove);
    EXPECT_EQ(read_text(temp / "elsewhere/App/file.txt"), "keep");
}

TEST_F(UninstallTest, RemoveDataKeepsAnUnrelatedDataFolder) {
    // A folder that was never an installation (no list) keeps its "data".
    write_text(folder / "data/someone-elses.db", "keep");
    ASSERT_TRUE(run(/*remove_data=*/true));
    EXPECT_EQ(read_text(folder / "data/someone-elses.db"), "keep");

    // The answer turns on the file list: Keep without one, Remove once lay_out has written it. An
    // uninstall deletes the list, so a caller has to ask before that.
    EXPECT_EQ(install_folder_data(folder), InstallFolderData::Keep);
    lay_out({"app.exe"});
    EXPECT_EQ(install_folder_data(folder), InstallFolderData::Remove);

    // A relative folder still has its app-data entries removed, and no "data" of anywhere.
    manifest.data = {"local/App"};
    write_text(temp / "system/appdata/local/App/x", "x");
    remove_app_data(system, manifest, "programs/Demo", InstallFolderData::Remove);
    EXPECT_FALSE(exists_here(temp / "system/appdata/local/App"));
}

// Given in another spelling, the folder is the registered one: its scope's entry goes, and the
// folder's files with it.
TEST_F(UninstallTest, AFolderInAnotherSpellingIsTheRegisteredOne) {
    lay_out({"app.exe", "sub/x.dll"});
    UninstallEntry entry;
    entry.id = manifest.id;
    entry.install_location = folder;
    entry.per_machine = true;
    // Entries are keyed by scope and id, so the check below looks for exactly the entry for
    // everyone.
    system.entries[{true, manifest.id}] = entry;
    // "programs/other" doesn't exist, so the file system couldn't resolve the ".." after it; the
    // path has to be simplified by its text. The null callback again means no progress.
    ASSERT_TRUE(uninstall(system, manifest, temp / "programs/other/../Demo/", false, nullptr));
    EXPECT_FALSE(system.entries.contains({true, manifest.id}));
    EXPECT_FALSE(exists_here(folder));
}

TEST_F(UninstallTest, InstalledPerMachineComparesTheFolderComponentWise) {
    EXPECT_FALSE(installed_per_machine(system, manifest, folder));
    UninstallEntry entry;
    entry.id = manifest.id;
    // A trailing separator makes no difference, but another letter case or the parent folder is
    // another folder.
    entry.install_location = fs::path(folder.string() + "/");
    entry.per_machine = true;
    system.register_entry(entry);
    EXPECT_TRUE(installed_per_machine(system, manifest, folder));
    EXPECT_FALSE(installed_per_machine(system, manifest, temp / "programs/demo"));
    EXPECT_FALSE(installed_per_machine(system, manifest, temp / "programs"));
}

TEST_F(UninstallTest, TheUninstallerIsCopiedOutOnlyFromInsideTheFolder) {
    lay_out({"app.exe"});
    EXPECT_EQ(copy_uninstaller_to_temp(system, temp / "elsewhere/Uninstall.exe", folder), std::nullopt);
    // "Demo2" begins with the text "Demo", so comparing the paths as plain strings would wrongly
    // take this program to be inside the folder.
    EXPECT_EQ(copy_uninstaller_to_temp(system, temp / "programs/Demo2/Uninstall.exe", folder), std::nullopt);
    // The two refusals above must not even create the temporary folder.
    EXPECT_FALSE(exists_here(temp / "system/temp"));

    const auto copy = copy_uninstaller_to_temp(system, folder / "Uninstall.exe", folder);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->filename().string(), "kavrel-uninstall-" + std::to_string(::getpid()) + ".exe");
    // In a folder of its own: "kavrel-uninstall-" and 32 hexadecimal digits, for this user alone.
    const std::string name = copy->parent_path().filename().string();
    EXPECT_EQ(copy->parent_path().parent_path(), temp / "system/temp");
    ASSERT_EQ(name.size(), std::string_view("kavrel-uninstall-").size() + 32) << name;
    EXPECT_TRUE(name.starts_with("kavrel-uninstall-"));
    // 17 is the length of "kavrel-uninstall-", so the search covers just the digits.
    EXPECT_EQ(name.find_first_not_of("0123456789abcdef", 17), std::string::npos) << name;
    EXPECT_EQ(std::filesystem::status(copy->parent_path()).permissions(), std::filesystem::perms::owner_all);
    EXPECT_EQ(read_text(*copy), "uninstaller");

    // A program that isn't there can't be copied, and no folder is left behind.
    const auto entries = [&] {
        // Counts what stands directly in the temporary folder; a default-constructed
        // directory_iterator is the end of the range.
        return std::distance(std::filesystem::directory_iterator(temp / "system/temp"),
                             std::filesystem::directory_iterator());
    };
    EXPECT_EQ(entries(), 1);
    // This path lies inside the folder and so gets past that check, but the copy fails. The count
    // stays at 1, the folder of the copy above, so the new folder was removed again.
    EXPECT_EQ(copy_uninstaller_to_temp(system, folder / "Missing.exe", folder), std::nullopt);
    EXPECT_EQ(entries(), 1);
}

// Without a temporary folder the uninstaller isn't copied out (it works in place), and nothing is
// made anywhere else in its stead.
TEST_F(UninstallTest, WithoutATemporaryFolderTheUninstallerIsNotCopied) {
    lay_out({"app.exe"});
    system.temp_dir_error =
        SystemError::from_code(SystemError::Kind::NotFound, 3, "The system cannot find the path specified.");
    // Taken over the whole temporary tree, so that a copy or a folder made in any other place in
    // it would show.
    const std::vector<std::string> before = tree_of(temp.path());
    EXPECT_EQ(copy_uninstaller_to_temp(system, folder / "Uninstall.exe", folder), std::nullopt);
    EXPECT_EQ(tree_of(temp.path()), before);
    // The request for the temporary folder is the last call: after its failure the system is asked
    // for nothing more.
    EXPECT_EQ(system.calls().back(), "temp_dir");
}

// Anyone can write to the temporary folder. Files, links and second names of other files put at
// every name an earlier scheme used ("kavrel-uninstall-<process id>.exe" there) change nothing.
TEST_F(UninstallTest, ThingsPlantedInTheTemporaryFolderAreNeverWrittenThrough) {
    lay_out({"app.exe"});
    const auto temp_folder = temp / "system/temp";
    std::filesystem::create_directories(temp_folder);
    write_text(temp / "precious.txt", "keep");
    const std::string old_name = "kavrel-uninstall-" + std::to_string(::getpid()) + ".exe";
    // A hard link is the same file under a second name, so writing to it in place would change
    // precious.txt.
    std::filesystem::create_hard_link(temp / "precious.txt", temp_folder / old_name);
    std::filesystem::create_symlink(temp / "precious.txt", temp_folder / (old_name + ".link"));
    write_text(temp_folder / "kavrel-uninstall-1.exe", "planted");

    const auto first = copy_uninstaller_to_temp(system, folder / "Uninstall.exe", folder);
    const auto second = copy_uninstaller_to_temp(system, folder / "Uninstall.exe", folder);
    ASSERT_TRUE(first && second);
    // Two copies by the same process get folders of their own, so the folder's name can't depend
    // on the process id alone.
    EXPECT_NE(first->parent_path(), second->parent_path());
    EXPECT_NE(first->parent_path(), temp_folder);
    EXPECT_EQ(read_text(*first), "uninstaller");
    EXPECT_EQ(read_text(temp / "precious.txt"), "keep");
    EXPECT_EQ(read_text(temp_folder / "kavrel-uninstall-1.exe"), "planted");
    // A count of 1 means that the copy is a file of its own and not a second name for something
    // already there.
    EXPECT_EQ(std::filesystem::hard_link_count(*first), 1u);
}

}  // namespace
}  // namespace kavrel::bundle
