// An update large enough for its fast paths: the unchanged files are compared by threads ahead of
// the install loop, and the files that renames replace are let go of in the background. Neither may
// change what lands on disk, in which order, or what a failure leaves.

#include <dirent.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include "kavrel-bundle/src/engine/file_list.hpp"
#include "kavrel-bundle/src/engine/file_replacement.hpp"
#include "kavrel-bundle/src/engine/install.hpp"
#include "kavrel-bundle/src/fsops/background_release.hpp"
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
namespace fs = std::filesystem;

// Enough files of enough bytes that the threads read ahead (several MiB to compare).
constexpr int kFiles = 24;
constexpr std::size_t kFileSize = 512 * 1024;

std::string file_name(int i) {
    return "lib/part" + std::to_string(i % 3) + "/file" + std::to_string(i) + ".bin";
}

// A file's content in one version: the same letter throughout, so a mix-up shows in the first byte.
std::string content(int i, int version) {
    return std::string(kFileSize, static_cast<char>('a' + (i * 7 + version) % 26)) + std::to_string(i);
}

bool changes_in(int i, int version) {
    return version > 1 && i % 3 == 1;
}

Bundle version_bundle(int version) {
    Bundle bundle = testing::test_bundle({{"app.exe", "program v" + std::to_string(version)}});
    for (int i = 0; i < kFiles; ++i) {
        bundle.files.push_back(
            AppFile{file_name(i), testing::bytes_of(content(i, changes_in(i, version) ? version : 1))});
    }
    return bundle;
}

std::optional<ino_t> inode_of(const fs::path& path) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) {
        return std::nullopt;
    }
    return status.st_ino;
}

std::vector<std::optional<ino_t>> inodes_of(const fs::path& folder) {
    std::vector<std::optional<ino_t>> inodes;
    for (int i = 0; i < kFiles; ++i) {
        inodes.push_back(inode_of(folder / file_name(i)));
    }
    return inodes;
}

int open_descriptors() {
    int count = 0;
    if (DIR* listing = ::opendir("/proc/self/fd")) {
        while (::readdir(listing) != nullptr) {
            ++count;
        }
        ::closedir(listing);
    }
    return count;
}

class UpdateFastPathsTest : public ::testing::Test {
  protected:
    InstallOptions options(bool update) const { return InstallOptions{folder, false, false, false, update}; }

    std::expected<UninstallEntry, InstallError> run(const Bundle& bundle, bool update) {
        return install(system, bundle, testing::program_bytes(), options(update), {});
    }

    // A plain install of version 2 stops at the held file: the changed files before it are replaced,
    // nothing from it on is touched.
    void expect_stopped_at(int held, const std::vector<std::optional<ino_t>>& before) {
        const auto result = run(version_bundle(2), false);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), InstallError(InstallError::InUse{(folder / file_name(held)).string()}));
        const auto after = inodes_of(folder);
        for (int i = 0; i < kFiles; ++i) {
            SCOPED_TRACE(file_name(i));
            const bool replaced = i < held && changes_in(i, 2);
            EXPECT_EQ(read_text(folder / file_name(i)), content(i, replaced ? 2 : 1));
            EXPECT_EQ(after[i] != before[i], replaced);
        }
    }

    TempFolder temp;
    RecordingSystem system{temp / "system"};
    fs::path folder = temp / "programs/Demo";
};

TEST_F(UpdateFastPathsTest, AnUpdateRewritesOnlyTheChangedFilesAndLeavesNoDescriptorOpen) {
    ASSERT_TRUE(run(version_bundle(1), false));
    const auto before = inodes_of(folder);
    const int descriptors = open_descriptors();

    ASSERT_TRUE(run(version_bundle(2), true));
    const auto after = inodes_of(folder);
    for (int i = 0; i < kFiles; ++i) {
        SCOPED_TRACE(file_name(i));
        EXPECT_EQ(read_text(folder / file_name(i)), content(i, changes_in(i, 2) ? 2 : 1));
        EXPECT_EQ(after[i] != before[i], changes_in(i, 2)) << "rewritten only when changed";
        EXPECT_FALSE(exists_here(sibling_with_suffix(folder / file_name(i), kNewSuffix)));
        EXPECT_FALSE(exists_here(sibling_with_suffix(folder / file_name(i), kOldSuffix)));
    }
    // The replaced files were closed in the background, and all of them before install returned.
    EXPECT_EQ(open_descriptors(), descriptors);
}

// A file that isn't there yet is written under its own name; only a file being replaced (and the
// list) goes through a sibling and a rename. A file found where a new one goes is replaced, never
// written through or truncated in place.
TEST_F(UpdateFastPathsTest, NewFilesAreWrittenInPlaceAndReplacedOnesThroughASibling) {
    std::vector<std::string> renamed;
    std::vector<std::string> written;
    const auto record = [&](const fsops::Call& call) -> std::optional<fsops::Fault> {
        const auto relative = [&](const fs::path& path) {
            return path.lexically_relative(folder).generic_string();
        };
        if (call.operation == fsops::Operation::Rename) {
            renamed.push_back(relative(call.destination));
        } else if (call.operation == fsops::Operation::WriteFile) {
            written.push_back(relative(call.path));
        }
        return std::nullopt;
    };
    {
        fsops::ScopedFaultHook hook(record);
        ASSERT_TRUE(run(version_bundle(1), false));
    }
    EXPECT_EQ(renamed, std::vector<std::string>{".kavrel/files"});
    EXPECT_EQ(written.size(), kFiles + 3u);  // the app files, the program, Uninstall.exe, the list's sibling
    EXPECT_EQ(written.front(), "app.exe");

    // A stray file at a path the update adds is replaced whole.
    testing::write_text(folder / "added.bin", "stray, longer than the new content");
    const auto stray = inode_of(folder / "added.bin");
    Bundle second = version_bundle(2);
    second.files.push_back(AppFile{"added.bin", testing::bytes_of("added")});
    second.files.push_back(AppFile{"new/brand.bin", testing::bytes_of("brand")});
    renamed.clear();
    written.clear();
    {
        fsops::ScopedFaultHook hook(record);
        ASSERT_TRUE(run(second, true));
    }
    std::vector<std::string> expected = {"app.exe"};
    for (int i = 0; i < kFiles; ++i) {
        if (changes_in(i, 2)) {
            expected.push_back(file_name(i));
        }
    }
    expected.insert(expected.end(), {"added.bin", "Uninstall.exe", ".kavrel/files"});
    EXPECT_EQ(renamed, expected);
    EXPECT_EQ(read_text(folder / "added.bin"), "added");
    EXPECT_NE(inode_of(folder / "added.bin"), stray);
    EXPECT_EQ(read_text(folder / "new/brand.bin"), "brand");
    EXPECT_FALSE(exists_here(folder / "new/brand.bin.kavrel-new"));
}

TEST_F(UpdateFastPathsTest, APathTwiceInTheBundleIsComparedWithWhatItsFirstCopyWrote) {
    // The second copy equals what was installed before, but the first copy replaces that: comparing
    // the second copy ahead of time would wrongly keep the first copy's bytes. All are of one size,
    // so only their bytes tell them apart.
    Bundle first = version_bundle(1);
    first.files.push_back(AppFile{"twice.bin", testing::bytes_of("installed")});
    ASSERT_TRUE(run(first, false));
    Bundle second = version_bundle(2);
    second.files.push_back(AppFile{"twice.bin", testing::bytes_of("1st  copy")});
    second.files.push_back(AppFile{"twice.bin", testing::bytes_of("installed")});

    ASSERT_TRUE(run(second, true));
    EXPECT_EQ(read_text(folder / "twice.bin"), "installed");
}

TEST_F(UpdateFastPathsTest, AFileInUseStopsAnInstallAfterTheFilesBeforeItAndTouchesNoneAfter) {
    ASSERT_TRUE(run(version_bundle(1), false));
    constexpr int kHeld = 13;  // a changed file in the middle
    ASSERT_TRUE(changes_in(kHeld, 2));
    const auto before = inodes_of(folder);
    HeldFile held(folder / file_name(kHeld));

    expect_stopped_at(kHeld, before);
    EXPECT_FALSE(exists_here(sibling_with_suffix(folder / file_name(kHeld), kNewSuffix)));
}

TEST_F(UpdateFastPathsTest, AnUnchangedFileInUseStopsAPlainInstallButNotAnUpdate) {
    ASSERT_TRUE(run(version_bundle(1), false));
    constexpr int kHeld = 12;  // an unchanged file in the middle, after changed ones
    ASSERT_FALSE(changes_in(kHeld, 2));
    const auto before = inodes_of(folder);
    HeldFile held(folder / file_name(kHeld));

    expect_stopped_at(kHeld, before);

    // An update may move files in use aside; one that is already right needs nothing at all.
    ASSERT_TRUE(run(version_bundle(2), true));
    EXPECT_EQ(inode_of(folder / file_name(kHeld)), before[kHeld]);
    EXPECT_FALSE(exists_here(sibling_with_suffix(folder / file_name(kHeld), kOldSuffix)));
}

TEST_F(UpdateFastPathsTest, AComparisonThatCantReadTheFileRewritesIt) {
    ASSERT_TRUE(run(version_bundle(1), false));
    const auto before = inodes_of(folder);
    std::atomic<int> reads{0};
    {
        // Called from the comparing threads as well as from the install's own.
        fsops::ScopedFaultHook hook([&](const fsops::Call& call) -> std::optional<fsops::Fault> {
            if (call.operation != fsops::Operation::ReadFile || call.path.extension() != ".bin") {
                return std::nullopt;
            }
            ++reads;
            return fsops::Fault::PermissionDenied;
        });
        ASSERT_TRUE(run(version_bundle(2), true));
    }
    EXPECT_EQ(reads, kFiles) << "each file of the same size is compared once";
    const auto after = inodes_of(folder);
    for (int i = 0; i < kFiles; ++i) {
        SCOPED_TRACE(file_name(i));
        EXPECT_EQ(read_text(folder / file_name(i)), content(i, changes_in(i, 2) ? 2 : 1));
        EXPECT_NE(after[i], before[i]);
    }
}

TEST(RemoveLeftovers, DeletesTheSiblingsItFindsAndTriesEachWhenAFolderCantBeListed) {
    for (const bool listable : {true, false}) {
        SCOPED_TRACE(listable ? "listed" : "not listed");
        TempFolder temp;
        testing::write_text(file_list_path(temp.path()), "a.dll\nbin/b.dll\nbin/c.dll\ngone/d.dll");
        for (const char* name :
             {"a.dll.kavrel-new", "bin/b.dll", "bin/b.dll.kavrel-old", "bin/c.dll", "bin/c.dll.kavrel-new",
              "bin/other.kavrel-old", "Uninstall.exe", "Uninstall.exe.kavrel-old"}) {
            testing::write_text(temp / name, "x");
        }
        std::optional<fsops::ScopedFaultHook> hook;
        if (!listable) {
            hook.emplace([](const fsops::Call& call) -> std::optional<fsops::Fault> {
                if (call.operation == fsops::Operation::ListDirectory) {
                    return fsops::Fault::PermissionDenied;
                }
                return std::nullopt;
            });
        }
        remove_leftovers(temp.path());
        hook.reset();
        EXPECT_EQ(testing::tree_of(temp.path()),
                  (std::vector<std::string>{".kavrel", ".kavrel/files", "Uninstall.exe", "bin", "bin/b.dll",
                                            "bin/c.dll", "bin/other.kavrel-old"}));
    }
}

TEST(BackgroundRelease, RunsEveryJobBeforeItEnds) {
    std::atomic<int> ran{0};
    {
        fsops::BackgroundRelease release;
        // Jobs that hold up the threads until the end begins, so that others still wait then.
        std::atomic<bool> go{false};
        for (int i = 0; i < 8; ++i) {
            release.post([&] {
                go.wait(false);
                ++ran;
            });
        }
        for (int i = 0; i < 40; ++i) {
            release.post([&ran] { ++ran; });
        }
        go = true;
        go.notify_all();
    }
    EXPECT_EQ(ran, 48);
    // More jobs than it queues at once: posting waits for room rather than failing or dropping.
    ran = 0;
    {
        fsops::BackgroundRelease release;
        for (int i = 0; i < 1000; ++i) {
            release.post([&ran] { ++ran; });
        }
    }
    EXPECT_EQ(ran, 1000);
}

}  // namespace
}  // namespace kavrel::bundle
