#include "kavrel-bundle/src/engine/install.hpp"

#include <gtest/gtest.h>

#include "kavrel-bundle/src/engine/file_list.hpp"
#include "kavrel-bundle/src/engine/new_file_writers.hpp"
#include "kavrel-bundle/src/engine/uninstall.hpp"
#include "kavrel-bundle/src/fsops/faults.hpp"
#include "kavrel-bundle/src/fsops/fsops.hpp"
#include "kavrel-bundle/src/system/host_shortcut.hpp"
#include "kavrel-bundle/src/tests/engine_fixture.hpp"
#include "kavrel-bundle/src/tests/pe_fixture.hpp"
#include "kavrel-bundle/src/tests/recording_system.hpp"

namespace kavrel::bundle {
namespace {

using testing::bytes_of;
using testing::exists_here;
using testing::HeldFile;
using testing::permission_bits;
using testing::read_text;
using testing::RecordingSystem;
using testing::TempFolder;
using testing::test_bundle;
using testing::tree_of;
using testing::write_text;
namespace fs = std::filesystem;

struct Report {
    float fraction;
    Step step;
};

// Every case runs with the new files written on the install's own thread and on writer threads
// (from the first file on, so that these small bundles reach them): neither may change the outcome.
enum class Writers : std::uint8_t { OnItsThread, OnThreads };

class InstallTest : public ::testing::TestWithParam<Writers> {
  protected:
    InstallOptions options(bool update = false) const {
        InstallOptions result;
        result.folder = folder;
        result.start_menu = false;
        result.desktop = false;
        result.update = update;
        return result;
    }

    std::expected<UninstallEntry, InstallError> run(const Bundle& bundle, const InstallOptions& chosen) {
        reports.clear();
        return install(system, bundle, testing::program_bytes(), chosen, [this](float fraction, Step step) {
            reports.push_back({fraction, step});
        });
    }

    ScopedNewFileWriterPolicy writers{GetParam() == Writers::OnThreads ? NewFileWriterPolicy{3, 0}
                                                                       : NewFileWriterPolicy{0, 0}};
    TempFolder temp;
    RecordingSystem system{temp / "system"};
    fs::path folder = temp / "programs/Demo";
    std::vector<Report> reports;
};

INSTANTIATE_TEST_SUITE_P(, InstallTest, ::testing::Values(Writers::OnItsThread, Writers::OnThreads),
                         [](const ::testing::TestParamInfo<Writers>& param) {
                             return param.param == Writers::OnThreads ? "WriterThreads" : "OneThread";
                         });

void expect_reports(const std::vector<Report>& actual, const std::vector<Report>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(actual[i].fraction, expected[i].fraction);
        EXPECT_EQ(actual[i].step, expected[i].step);
    }
}

TEST_P(InstallTest, AFreshInstallWritesEverythingAndReportsEachStep) {
    Bundle bundle =
        test_bundle({{"app.exe", std::string(300, 'p')}, {"bin\\lib.dll", std::string(100, 'l')}});
    bundle.manifest.publisher = "Maker";
    bundle.manifest.homepage = "https://example.org";
    bundle.icon = bytes_of("PNG icon");
    bundle.hero = bytes_of("JPEG hero");
    bundle.hero_is_jpeg = true;

    const auto entry = run(bundle, options());
    ASSERT_TRUE(entry) << entry.error().message();

    expect_reports(reports, {{0.0f, Step::GettingReady},
                             {0.05f + 0.8f * 300 / 400, Step::CopyingFiles},
                             {0.85f, Step::CopyingFiles},
                             {0.9f, Step::AddingShortcuts},
                             {0.95f, Step::FinishingUp},
                             {1.0f, Step::FinishingUp}});
    EXPECT_EQ(tree_of(folder), (std::vector<std::string>{".kavrel", ".kavrel/files", "Uninstall.exe",
                                                         "app.exe", "bin", "bin/lib.dll"}));
    EXPECT_EQ(read_text(folder / "app.exe"), std::string(300, 'p'));
    EXPECT_EQ(read_text(folder / ".kavrel/files"), "app.exe\nbin\\lib.dll");
    EXPECT_EQ(testing::permission_bits(folder / "app.exe"), 0755u);
    EXPECT_EQ(testing::permission_bits(folder / "Uninstall.exe"), 0755u);
    EXPECT_EQ(testing::permission_bits(folder / "bin/lib.dll"), 0644u);

    // "Uninstall.exe" is the program bytes and a bundle with the same manifest and images, no files.
    const auto uninstaller = fsops::read_file(folder / "Uninstall.exe");
    ASSERT_TRUE(uninstaller);
    EXPECT_TRUE(
        std::equal(testing::program_bytes().begin(), testing::program_bytes().end(), uninstaller->begin()));
    const auto carried = read_bundle(*uninstaller);
    ASSERT_TRUE(carried && *carried);
    EXPECT_EQ((*carried)->manifest, bundle.manifest);
    EXPECT_EQ((*carried)->icon, bundle.icon);
    EXPECT_EQ((*carried)->hero, bundle.hero);
    EXPECT_TRUE((*carried)->hero_is_jpeg);
    EXPECT_TRUE((*carried)->files.empty());

    UninstallEntry expected;
    expected.id = "demo-app";
    expected.name = "Demo";
    expected.version = "1.0";
    expected.install_location = folder;
    expected.exe = folder / "app.exe";
    expected.uninstaller = folder / "Uninstall.exe";
    expected.publisher = "Maker";
    expected.homepage = "https://example.org";
    expected.estimated_size_kib = 1;
    expected.per_machine = false;
    EXPECT_EQ(*entry, expected);
    EXPECT_EQ(system.entries.at({false, "demo-app"}), expected);
}

// From a signed setup file, the program bytes carry a security entry pointing at the certificate
// table behind the bundle. "Uninstall.exe" holds no such table, so its entry is cleared; a table
// inside the program bytes (a bundle appended to a signed program) stays as it was.
TEST_P(InstallTest, TheUninstallerCarriesNoSignatureEntryOfTheSetupFile) {
    const Bundle bundle = test_bundle({{"app.exe", "exe"}});
    const Bytes program = testing::pe_program("the program's code");
    Bytes pointing_behind = program;
    testing::put_le(pointing_behind, testing::kPeSecurityEntry, pointing_behind.size() + 4000, 4);
    testing::put_le(pointing_behind, testing::kPeSecurityEntry + 4, 2048, 4);
    const Bytes signed_program = testing::signed_copy(program);

    struct Row {
        const char* what;
        const Bytes& program;
        const Bytes& expected;
    };
    for (const Row& row :
         {Row{"signed setup file", pointing_behind, program},
          Row{"signed program", signed_program, signed_program}, Row{"unsigned", program, program}}) {
        SCOPED_TRACE(row.what);
        reports.clear();
        ASSERT_TRUE(install(system, bundle, row.program, options(), nullptr));
        const auto uninstaller = fsops::read_file(folder / "Uninstall.exe");
        ASSERT_TRUE(uninstaller);
        ASSERT_GT(uninstaller->size(), row.expected.size());
        EXPECT_TRUE(std::equal(row.expected.begin(), row.expected.end(), uninstaller->begin()));
        const auto carried = read_bundle(*uninstaller);
        ASSERT_TRUE(carried && *carried);
        EXPECT_EQ((*carried)->manifest, bundle.manifest);
    }
}

// A folder given in another spelling is installed to, and registered, in its one full form.
TEST_P(InstallTest, TheFolderIsTakenInItsFullFormEverywhere) {
    const Bundle bundle = test_bundle({{"app.exe", "exe"}});
    for (const std::string spelled :
         {"programs/elsewhere/../Demo", "programs/./Demo", "programs//Demo/", "programs/Demo/."}) {
        SCOPED_TRACE(spelled);
        InstallOptions chosen = options();
        chosen.folder = temp.path() / spelled;
        chosen.per_machine = true;
        const auto entry = run(bundle, chosen);
        ASSERT_TRUE(entry) << entry.error().message();
        EXPECT_EQ(entry->install_location, folder);
        EXPECT_EQ(entry->exe, folder / "app.exe");
        EXPECT_EQ(entry->uninstaller, folder / "Uninstall.exe");
        EXPECT_EQ(system.entries.at({true, "demo-app"}).install_location, folder);
        EXPECT_EQ(read_text(folder / "app.exe"), "exe");
        EXPECT_FALSE(exists_here(temp / "programs/elsewhere"));
    }
}

// Folders made for everyone inherit the programs folder's protection only from inside it, however
// the folder is spelled; "programs/machine/../Demo" lies beside it.
TEST(ProgramsProtection, OnlyAFolderInsideTheProgramsFolderInheritsIt) {
    TempFolder temp;
    RecordingSystem system{temp / "system"};
    const fs::path programs = temp / "system/programs/machine";
    const struct {
        fs::path folder;
        bool inherits;
    } rows[] = {
        {programs / "Demo", true},
        {programs / "./Demo", true},
        {programs / "Demo/", true},
        {programs / "sub//Demo", true},
        {programs / "../Demo", false},
        {programs / "Demo/../../Demo", false},
        {temp / "system/programs/machinery/Demo", false},
        {temp / "system/programs/Machine/Demo", false},  // another folder on the host
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.folder.string());
        EXPECT_EQ(inherits_programs_protection(system, row.folder), row.inherits);
    }
}

// An installation for everyone into a folder that exists outside the programs folder: the user who
// made it could change what administrators and other users run, so it gets the protection a folder
// made there has before anything is written; a link at the folder's path is refused instead.
TEST_P(InstallTest, AnExistingFolderOutsideTheProgramsFolderIsProtectedForEveryone) {
    const Bundle bundle = test_bundle({{"app.exe", "exe"}});
    struct Row {
        const char* name;
        bool per_machine;
        bool link;
        std::optional<unsigned> mode;  // nothing: refused
    };
    const Row rows[] = {
        {"for everyone", true, false, 0755u},
        {"for everyone, a link", true, true, std::nullopt},
        {"for the user", false, false, 0777u},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const fs::path existing = temp / row.name;
        const fs::path target = row.link ? temp / "elsewhere" : existing;
        fs::create_directories(target);
        fs::permissions(target, fs::perms::all);
        if (row.link) {
            fs::create_directory_symlink(target, existing);
        }
        InstallOptions chosen = options();
        chosen.folder = existing;
        chosen.per_machine = row.per_machine;
        const auto entry = run(bundle, chosen);
        if (!row.mode) {
            ASSERT_FALSE(entry);
            EXPECT_TRUE(entry.error().message().starts_with("the folder can't be used: "))
                << entry.error().message();
            EXPECT_EQ(testing::permission_bits(target), 0777u);
            EXPECT_FALSE(exists_here(target / "app.exe"));
            continue;
        }
        ASSERT_TRUE(entry) << entry.error().message();
        EXPECT_EQ(testing::permission_bits(existing), *row.mode);
        EXPECT_EQ(read_text(existing / "app.exe"), "exe");
    }
}

TEST_P(InstallTest, SizesAndProgressFollowTheBytes) {
    struct Row {
        std::size_t bytes;
        std::uint64_t kib;
    };
    for (const Row row : {Row{0, 0}, Row{1, 1}, Row{1024, 1}, Row{1025, 2}}) {
        SCOPED_TRACE(row.bytes);
        const auto entry = run(test_bundle({{"app.exe", std::string(row.bytes, 'x')}}), options());
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry->estimated_size_kib, row.kib);
    }
    // Files of 0 bytes report 0.05 each.
    ASSERT_TRUE(run(test_bundle({{"app.exe", ""}, {"empty.txt", ""}}), options()));
    expect_reports(reports, {{0.0f, Step::GettingReady},
                             {0.05f, Step::CopyingFiles},
                             {0.05f, Step::CopyingFiles},
                             {0.9f, Step::AddingShortcuts},
                             {0.95f, Step::FinishingUp},
                             {1.0f, Step::FinishingUp}});
}

TEST_P(InstallTest, ARefusalBeforeAnyChangeLeavesTheDiskAlone) {
    struct Row {
        const char* name;
        Bundle bundle;
        fs::path folder;
        InstallError error;
        std::string message;
    };
    const Row rows[] = {
        {"relative folder", test_bundle({{"app.exe", "x"}}), "programs/Demo",
         InstallError::Folder{"the folder must be a full path"},
         "the folder can't be used: the folder must be a full path"},
        {"program missing from the bundle", test_bundle({{"other.exe", "x"}}), folder,
         InstallError::Damaged{"the bundle doesn't hold the app's program"},
         "the setup file is damaged: the bundle doesn't hold the app's program. Download it again."},
        // Names compare as on Windows on every build (another letter case is the same program, see
        // TheProgramIsFoundAsWindowsComparesNames), where one character never stands for two.
        {"program named by a folded spelling", test_bundle({{"stra\u00DFe.exe", "x"}}, "STRASSE.exe"), folder,
         InstallError::Damaged{"the bundle doesn't hold the app's program"}, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        InstallOptions chosen = options();
        chosen.folder = row.folder;
        const auto result = run(row.bundle, chosen);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), row.error);
        if (!row.message.empty()) {
            EXPECT_EQ(result.error().message(), row.message);
        }
        expect_reports(reports, {{0.0f, Step::GettingReady}});
        EXPECT_FALSE(exists_here(temp / "programs"));
        EXPECT_TRUE(system.entries.empty());
    }
    // The program is found whatever separators either side uses.
    EXPECT_TRUE(run(test_bundle({{"bin/app.exe", "x"}}, "bin\\app.exe"), options()));
}

TEST_P(InstallTest, AFolderThatCantBeCreatedNamesItselfAndTheCause) {
    write_text(temp / "blocker", "a file where a folder should be");
    InstallOptions chosen = options();
    chosen.folder = temp / "blocker/Demo";
    const auto result = run(test_bundle({{"app.exe", "x"}}), chosen);
    ASSERT_FALSE(result);
    const auto* folder_error = result.error().get<InstallError::Folder>();
    ASSERT_NE(folder_error, nullptr);
    EXPECT_TRUE(folder_error->reason.starts_with(chosen.folder.string() + ": ")) << folder_error->reason;
    EXPECT_TRUE(folder_error->reason.ends_with(")")) << folder_error->reason;
}

TEST_P(InstallTest, ARunningAppStopsAnInstallButNotAnUpdate) {
    ASSERT_TRUE(run(test_bundle({{"app.exe", "v1"}, {"lib.dll", "lib v1"}}), options()));
    const auto before = tree_of(folder);
    HeldFile running(folder / "app.exe");

    const auto refused = run(test_bundle({{"app.exe", "v2"}, {"lib.dll", "lib v2"}}), options());
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), InstallError(InstallError::Open{"Demo"}));
    EXPECT_EQ(tree_of(folder), before);
    EXPECT_EQ(read_text(folder / "app.exe"), "v1");
    EXPECT_EQ(read_text(folder / "lib.dll"), "lib v1");

    ASSERT_TRUE(run(test_bundle({{"app.exe", "v2"}, {"lib.dll", "lib v2"}}), options(/*update=*/true)));
    EXPECT_EQ(read_text(folder / "app.exe"), "v2");
    EXPECT_EQ(read_text(folder / "app.exe.kavrel-old"), "v1");
    EXPECT_EQ(read_text(folder / "lib.dll"), "lib v2");
}

TEST_P(InstallTest, AnotherFileInUseStopsAnInstallAfterTheFilesBeforeIt) {
    ASSERT_TRUE(
        run(test_bundle({{"app.exe", "v1"}, {"a.dll", "a1"}, {"b.dll", "b1"}, {"c.dll", "c1"}}), options()));
    HeldFile held(folder / "b.dll");

    const auto result =
        run(test_bundle({{"app.exe", "v2"}, {"a.dll", "a2"}, {"b.dll", "b2"}, {"c.dll", "c2"}}), options());
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), InstallError(InstallError::InUse{(folder / "b.dll").string()}));
    EXPECT_EQ(read_text(folder / "app.exe"), "v2");
    EXPECT_EQ(read_text(folder / "a.dll"), "a2");
    EXPECT_EQ(read_text(folder / "b.dll"), "b1");
    EXPECT_EQ(read_text(folder / "c.dll"), "c1");
    EXPECT_FALSE(exists_here(folder / "b.dll.kavrel-new"));
    EXPECT_EQ(read_text(file_list_path(folder)), "app.exe\na.dll\nb.dll\nc.dll");
}

TEST_P(InstallTest, AnUpdateDropsWhatTheNewBundleLacks) {
    ASSERT_TRUE(run(test_bundle({{"app.exe", "v1"},
                                 {"old.dll", "o"},
                                 {"held.dll", "h"},
                                 {"sub/gone.txt", "g"},
                                 {"deep/er/gone.txt", "g"},
                                 {"kept/mine.txt", "m"}}),
                    options()));
    write_text(folder / "kept/user.txt", "not installed by us");
    write_text(folder / "user-notes.txt", "not installed by us");
    {
        HeldFile running(folder / "app.exe");
        HeldFile held(folder / "held.dll");
        ASSERT_TRUE(run(test_bundle({{"app.exe", "v2"}}), options(/*update=*/true)));
        EXPECT_FALSE(exists_here(folder / "old.dll"));
        EXPECT_FALSE(exists_here(folder / "sub/gone.txt"));
        // Folders left empty go with their files; one that still holds a foreign file stays.
        EXPECT_FALSE(exists_here(folder / "sub"));
        EXPECT_FALSE(exists_here(folder / "deep"));
        EXPECT_EQ(read_text(folder / "kept/user.txt"), "not installed by us");
        EXPECT_FALSE(exists_here(folder / "held.dll"));
        EXPECT_EQ(read_text(folder / "held.dll.kavrel-old"), "h");
        EXPECT_EQ(read_text(folder / "app.exe.kavrel-old"), "v1");
        // The file moved aside stays listed so that its sibling is found again.
        EXPECT_EQ(read_text(file_list_path(folder)), "app.exe\nheld.dll");
    }
    // Once nothing holds them, the next install removes both leftovers; files it never listed stay.
    ASSERT_TRUE(run(test_bundle({{"app.exe", "v3"}}), options(/*update=*/true)));
    EXPECT_FALSE(exists_here(folder / "app.exe.kavrel-old"));
    EXPECT_FALSE(exists_here(folder / "held.dll.kavrel-old"));
    EXPECT_EQ(read_text(file_list_path(folder)), "app.exe");
    EXPECT_EQ(read_text(folder / "user-notes.txt"), "not installed by us");
}

// A stale file moved aside whose sibling is still held at the next install, and can be neither
// deleted nor moved back, stays listed until it is gone, and an uninstall removes it.
TEST_P(InstallTest, AMovedAsideFileStaysListedWhileItsSiblingIsThere) {
    ASSERT_TRUE(run(test_bundle({{"app.exe", "v1"}, {"held.dll", "h"}}), options()));
    {
        HeldFile held(folder / "held.dll");
        ASSERT_TRUE(run(test_bundle({{"app.exe", "v2"}}), options(/*update=*/true)));
    }
    const auto aside = folder / "held.dll.kavrel-old";
    ASSERT_EQ(read_text(aside), "h");
    {
        const fsops::ScopedFaultHook hook([&](const fsops::Call& call) -> std::optional<fsops::Fault> {
            const bool on_aside = call.path == aside && (call.operation == fsops::Operation::RemoveFile ||
                                                         call.operation == fsops::Operation::Rename);
            return on_aside ? std::optional(fsops::Fault::InUse) : std::nullopt;
        });
        ASSERT_TRUE(run(test_bundle({{"app.exe", "v3"}}), options(/*update=*/true)));
    }
    EXPECT_EQ(read_text(aside), "h");
    EXPECT_EQ(read_text(file_list_path(folder)), "app.exe\nheld.dll");

    ASSERT_TRUE(uninstall(system, test_bundle({{"app.exe", "v3"}}).manifest, folder, false, {}));
    EXPECT_FALSE(exists_here(folder));
}

TEST_P(InstallTest, AnUpdateThatOnlyChangesSeparatorsKeepsTheFile) {
    ASSERT_TRUE(run(test_bundle({{"app.exe", "v1"}, {"bin\\x.dll", "x1"}}), options()));
    ASSERT_TRUE(run(test_bundle({{"app.exe", "v2"}, {"bin/x.dll", "x2"}}), options(/*update=*/true)));
    EXPECT_EQ(read_text(folder / "bin/x.dll"), "x2");
    EXPECT_EQ(read_text(file_list_path(folder)), "app.exe\nbin/x.dll");
    // On POSIX another letter case is another file: the old one goes, the new one stays.
    ASSERT_TRUE(run(test_bundle({{"app.exe", "v3"}, {"Bin/x.dll", "x3"}}), options(/*update=*/true)));
    EXPECT_FALSE(exists_here(folder / "bin/x.dll"));
    EXPECT_EQ(read_text(folder / "Bin/x.dll"), "x3");
}

TEST_P(InstallTest, AFileCanBecomeAFolderAndBackBetweenVersions) {
    ASSERT_TRUE(run(test_bundle({{"app.exe", "v1"}, {"a", "file a"}}), options()));
    const auto to_folder = run(test_bundle({{"app.exe", "v2"}, {"a/b", "file b"}}), options(/*update=*/true));
    ASSERT_TRUE(to_folder) << to_folder.error().message();
    EXPECT_EQ(read_text(folder / "a/b"), "file b");

    write_text(folder / "a/b.kavrel-old", "an old sibling in the way");
    const auto to_file =
        run(test_bundle({{"app.exe", "v3"}, {"a", "file a again"}}), options(/*update=*/true));
    ASSERT_TRUE(to_file) << to_file.error().message();
    EXPECT_EQ(read_text(folder / "a"), "file a again");

    // A folder that still holds something of the user's is not emptied for the new file.
    ASSERT_TRUE(run(test_bundle({{"app.exe", "v4"}, {"c/d", "file d"}}), options(/*update=*/true)));
    write_text(folder / "c/mine.txt", "the user's");
    const auto blocked = run(test_bundle({{"app.exe", "v5"}, {"c", "file c"}}), options(/*update=*/true));
    ASSERT_FALSE(blocked);
    EXPECT_EQ(blocked.error().get<InstallError::Write>()->path, (folder / "c").string());
    EXPECT_EQ(read_text(folder / "c/mine.txt"), "the user's");
}

// Two files of one bundle where one needs a folder of the other's name: the second of them fails,
// whichever thread writes the first. A later new file is written only if its write was handed over
// before the failure showed, and then whole.
TEST_P(InstallTest, FilesOfTheBundleInEachOthersWayFailAtTheSecond) {
    struct Row {
        const char* name;
        std::vector<std::pair<std::string, std::string>> files;
        std::size_t failing;  // index of the file that fails
        const char* message;
        bool later_may_be_written;  // the failure shows only when a writer thread's answer is taken
    };
    const Row rows[] = {
        {"a file, then a file inside it",
         {{"app.exe", "p"}, {"a", "file a"}, {"a/b", "file b"}, {"z.txt", "z"}},
         2,
         "couldn't be written: Not a directory (os error 20)",
         false},
        {"a file inside a folder, then the folder as a file",
         {{"app.exe", "p"}, {"c/d", "file d"}, {"c", "file c"}, {"z.txt", "z"}},
         2,
         "couldn't be written: a folder of that name is in the way",
         GetParam() == Writers::OnThreads},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        folder = temp / row.name;
        const auto result = run(test_bundle(row.files), options());
        ASSERT_FALSE(result);
        const auto failing = folder / row.files[row.failing].first;
        EXPECT_EQ(result.error().message(), failing.string() + " " + row.message);
        if (const auto later = read_text(folder / "z.txt"); later || !row.later_may_be_written) {
            EXPECT_EQ(later, row.later_may_be_written ? std::optional<std::string>("z") : std::nullopt);
        }
        EXPECT_FALSE(exists_here(file_list_path(folder)));
        EXPECT_EQ(std::ranges::count(reports, Step::CopyingFiles, &Report::step), row.failing);
    }
}

// A file where a new one goes, which no list names (left by a run cut off part-way, say), is replaced
// whole through its sibling when its turn comes; progress still follows archive order.
TEST_P(InstallTest, AStrayFileWhereANewFileGoesIsReplacedInItsTurn) {
    write_text(folder / "lib/b.dll", "stray, longer than the new content");
    const Bundle bundle = test_bundle({{"app.exe", std::string(100, 'p')},
                                       {"lib/a.dll", std::string(200, 'a')},
                                       {"lib/b.dll", std::string(300, 'b')},
                                       {"lib/c.dll", std::string(400, 'c')}});
    ASSERT_TRUE(run(bundle, options()));
    EXPECT_EQ(read_text(folder / "lib/b.dll"), std::string(300, 'b'));
    EXPECT_FALSE(exists_here(folder / "lib/b.dll.kavrel-new"));
    expect_reports(reports, {{0.0f, Step::GettingReady},
                             {0.05f + 0.8f * 100 / 1000, Step::CopyingFiles},
                             {0.05f + 0.8f * 300 / 1000, Step::CopyingFiles},
                             {0.05f + 0.8f * 600 / 1000, Step::CopyingFiles},
                             {0.85f, Step::CopyingFiles},
                             {0.9f, Step::AddingShortcuts},
                             {0.95f, Step::FinishingUp},
                             {1.0f, Step::FinishingUp}});
}

TEST_P(InstallTest, NeverWritesOrDeletesThroughALinkBelowTheFolder) {
    ASSERT_TRUE(run(test_bundle({{"app.exe", "v1"}, {"plug/x.dll", "x"}}), options()));
    write_text(temp / "elsewhere/x.dll", "not ours");
    fs::remove_all(folder / "plug");
    fs::create_directory_symlink(temp / "elsewhere", folder / "plug");

    // A stale file behind the link is not deleted...
    ASSERT_TRUE(run(test_bundle({{"app.exe", "v2"}}), options(/*update=*/true)));
    EXPECT_EQ(read_text(temp / "elsewhere/x.dll"), "not ours");
    // ...and a new file behind it is not written.
    const auto result =
        run(test_bundle({{"app.exe", "v3"}, {"plug/x.dll", "evil"}}), options(/*update=*/true));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().get<InstallError::Write>()->path, (folder / "plug/x.dll").string());
    EXPECT_EQ(read_text(temp / "elsewhere/x.dll"), "not ours");
}

TEST_P(InstallTest, ShortcutsGoWhereTheSystemSaysWithTheTaglineOrName) {
    InstallOptions chosen = options();
    chosen.start_menu = true;
    chosen.desktop = true;
    chosen.per_machine = true;
    ASSERT_TRUE(run(test_bundle({{"app.exe", "x"}}), chosen));
    auto made = system.shortcuts();
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(made[0].file, temp / "system/start-menu/machine/Demo.lnk");
    EXPECT_EQ(made[1].file, temp / "system/desktop/machine/Demo.lnk");
    EXPECT_EQ(made[0].target, folder / "app.exe");
    EXPECT_EQ(made[0].description, "Demo");
    EXPECT_TRUE(system.entries.at({true, "demo-app"}).per_machine);

    // A tagline, even an empty one, is the description; no Start-menu folder means no shortcut.
    Bundle tagged = test_bundle({{"app.exe", "x"}});
    tagged.manifest.tagline = "";
    system.has_start_menu = false;
    ASSERT_TRUE(run(tagged, chosen));
    made = system.shortcuts();
    ASSERT_EQ(made.size(), 3u);
    EXPECT_EQ(made[2].file, temp / "system/desktop/machine/Demo.lnk");
    EXPECT_EQ(made[2].description, "");
}

// Everyone's shortcut is written with an administrator's rights: a Start menu folder that is a link
// (on Windows a junction) would take it wherever the link's maker chose. The user's own may be.
TEST_P(InstallTest, EveryonesShortcutIsNeverWrittenThroughALink) {
    for (const bool per_machine : {true, false}) {
        SCOPED_TRACE(per_machine ? "for everyone" : "for the user");
        const fs::path start_menu = temp / "system/start-menu" / (per_machine ? "machine" : "user");
        const fs::path chosen_place = temp / (per_machine ? "protected" : "the user's own");
        fs::create_directories(chosen_place);
        fs::create_directories(start_menu.parent_path());
        fs::create_directory_symlink(chosen_place, start_menu);
        InstallOptions chosen = options();
        chosen.start_menu = true;
        chosen.per_machine = per_machine;
        const auto result = run(test_bundle({{"app.exe", "x"}}), chosen);
        if (per_machine) {
            ASSERT_FALSE(result);
            EXPECT_EQ(result.error().message(), (start_menu / "Demo.lnk").string() +
                                                    " couldn't be written: a folder on the way is a link");
            EXPECT_FALSE(exists_here(chosen_place / "Demo.lnk"));
        } else {
            ASSERT_TRUE(result) << result.error().message();
            EXPECT_TRUE(exists_here(chosen_place / "Demo.lnk"));
        }
    }
}

TEST_P(InstallTest, LateFailuresNameTheShortcutOrTheRegistry) {
    InstallOptions chosen = options();
    chosen.start_menu = true;
    system.shortcut_error = SystemError::with_message(SystemError::Kind::Other, "io:disk trouble");
    auto result = run(test_bundle({{"app.exe", "x"}}), chosen);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message(),
              (temp / "system/start-menu/user/Demo.lnk").string() + " couldn't be written: io:disk trouble");

    system.shortcut_error.reset();
    system.registry_write_error = SystemError::of_kind(SystemError::Kind::PermissionDenied);
    result = run(test_bundle({{"app.exe", "x"}}), chosen);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message(), "the app couldn't be added to Installed apps: permission denied");
    // Everything but the registration is in place, so the next install finishes the work.
    EXPECT_EQ(read_text(folder / "app.exe"), "x");
    EXPECT_TRUE(exists_here(folder / "Uninstall.exe"));
}

// The manifest names the program as Windows compares names; the host installs it all the same, under
// the file's own name, which the entry and the shortcut then name.
TEST_P(InstallTest, TheProgramIsFoundAsWindowsComparesNames) {
    InstallOptions chosen = options();
    chosen.start_menu = true;
    const auto entry =
        run(test_bundle({{"bin/Notes.exe", "MZ"}, {"readme.txt", "r"}}, "BIN/notes.EXE"), chosen);
    ASSERT_TRUE(entry) << entry.error().message();
    EXPECT_EQ(entry->exe, folder / "bin/Notes.exe");
    ASSERT_EQ(system.shortcuts().size(), 1u);
    EXPECT_EQ(system.shortcuts()[0].target, folder / "bin/Notes.exe");
    EXPECT_NE(permission_bits(folder / "bin/Notes.exe") & 0100, 0u);  // made executable as the program
}

// An update that renames the app removes the shortcuts of the registered name that start a program
// of this folder (the old name's, in the scope it was registered in); a link of that name elsewhere,
// or to another folder, is not the app's.
TEST_P(InstallTest, ARenameRemovesTheOldNamesShortcutsIntoThisFolder) {
    InstallOptions chosen = options();
    chosen.start_menu = true;
    chosen.desktop = true;
    Bundle first = test_bundle({{"app.exe", "x"}});
    first.manifest.name = "Old Name";
    ASSERT_TRUE(run(first, chosen));
    // The recording system writes placeholders; these are the links a real one writes.
    const auto link_to = [](const fs::path& shortcut, const fs::path& target) {
        const auto bytes = host::shortcut_file_bytes(target, 1, "Old Name");
        ASSERT_TRUE(bytes);
        write_text(shortcut, std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
    };
    const fs::path start_menu = temp / "system/start-menu/user";
    const fs::path desktop = temp / "system/desktop/user";
    link_to(start_menu / "Old Name.lnk", folder / "app.exe");
    link_to(desktop / "Old Name.lnk", temp / "programs/Other/app.exe");
    link_to(temp / "system/start-menu/machine/Old Name.lnk", folder / "app.exe");

    Bundle renamed = test_bundle({{"app.exe", "y"}});
    ASSERT_TRUE(run(renamed, options(/*update=*/true)));
    EXPECT_FALSE(exists_here(start_menu / "Old Name.lnk"));
    EXPECT_TRUE(exists_here(desktop / "Old Name.lnk"));
    EXPECT_TRUE(exists_here(temp / "system/start-menu/machine/Old Name.lnk"));

    // Not a rename: the registered name's shortcuts stay, whatever they start.
    link_to(start_menu / "Demo.lnk", folder / "app.exe");
    ASSERT_TRUE(run(renamed, options(/*update=*/true)));
    EXPECT_TRUE(exists_here(start_menu / "Demo.lnk"));
    // A placeholder is no link: it stays.
    system.entries.begin()->second.name = "Old Name";
    write_text(start_menu / "Old Name.lnk", "shortcut");
    ASSERT_TRUE(run(renamed, options(/*update=*/true)));
    EXPECT_TRUE(exists_here(start_menu / "Old Name.lnk"));
}

}  // namespace
}  // namespace kavrel::bundle
