/*
 * Checks how a file is replaced on disk, how siblings left by an interrupted replacement are
 * cleared up, how the list of installed files is read and written, and how paths are compared.
 * Each disk test works in its own temporary folder, runs one operation, then compares file
 * contents or the whole tree with what is expected. Failures are brought about in two ways: a held
 * lock makes a file count as in use, and a scoped fault hook makes chosen file operations fail.
 * The file list ties the parts together, since the leftover step looks there for the names whose
 * siblings it may touch.
 */
#include "kavrel-bundle/src/engine/file_replacement.hpp"

#include <gtest/gtest.h>

#include <set>

#include "kavrel-bundle/src/engine/file_list.hpp"
#include "kavrel-bundle/src/engine/path_compare.hpp"
#include "kavrel-bundle/src/fsops/faults.hpp"
#include "kavrel-bundle/src/tests/engine_fixture.hpp"

namespace kavrel::bundle {
namespace {

using testing::bytes_of;
using testing::exists_here;
using testing::HeldFile;
using testing::read_text;
using testing::TempFolder;
using testing::tree_of;
using testing::write_text;
namespace fs = std::filesystem;

TEST(SiblingWithSuffix, AppendsADotAndTheSuffixToTheName) {
    EXPECT_EQ(sibling_with_suffix("dir/app.exe", kNewSuffix), fs::path("dir/app.exe.kavrel-new"));
    EXPECT_EQ(sibling_with_suffix("app.exe", kOldSuffix), fs::path("app.exe.kavrel-old"));
    // A path ending in a separator has an empty file name, so the dot and suffix become the whole
    // name inside the folder, not a sibling of "dir".
    EXPECT_EQ(sibling_with_suffix("dir/", kOldSuffix), fs::path("dir/.kavrel-old"));
}

TEST(WriteFileReplacing, ANewTargetGetsItsFoldersAndNoOldSibling) {
    TempFolder temp;
    const auto target = temp / "a/b/c.dll";
    ASSERT_TRUE(write_file_replacing(target, bytes_of("new"), WhenInUse::Refuse, fsops::FileMode::Regular));
    EXPECT_EQ(read_text(target), "new");
    // The full tree is compared, so a "kavrel-new" or "kavrel-old" sibling left behind would show
    // up as an extra entry.
    EXPECT_EQ(tree_of(temp.path()), (std::vector<std::string>{"a", "a/b", "a/b/c.dll"}));
}

TEST(WriteFileReplacing, AHeldTargetIsRefusedOrMovedAside) {
    TempFolder temp;
    const auto target = temp / "app.exe";
    write_text(target, "old");
    // The lock lasts until the end of the test, so both calls below meet a file in use; what
    // differs between them is the WhenInUse choice.
    HeldFile held(target);

    const auto refused =
        write_file_replacing(target, bytes_of("new"), WhenInUse::Refuse, fsops::FileMode::Regular);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), InstallError(InstallError::InUse{target.string()}));
    EXPECT_EQ(refused.error().message(),
              target.string() + " is in use. Close the programs using it, then try again.");
    // A refusal must also clean up after itself: no sibling with the new content may stay beside
    // the target.
    EXPECT_EQ(tree_of(temp.path()), std::vector<std::string>{"app.exe"});
    EXPECT_EQ(read_text(target), "old");

    ASSERT_TRUE(
        write_file_replacing(target, bytes_of("new"), WhenInUse::MoveAside, fsops::FileMode::Regular));
    EXPECT_EQ(read_text(target), "new");
    // The moved file is still held, so it stays under its new name after a successful replacement;
    // a later leftover step can delete it.
    EXPECT_EQ(read_text(temp / "app.exe.kavrel-old"), "old");
}

// Each row fails chosen calls of one operation with the fault seam; whatever happens, the target keeps
// its old content and no "kavrel-new" sibling is left.
TEST(WriteFileReplacing, AFailedStepLeavesTheOldContentInPlace) {
    struct Row {
        const char* name;
        fsops::Operation operation;
        std::set<int> failing;  // which calls of that operation fail, counted from 1
        fsops::Fault fault;
        bool target_exists;
    };
    // The renames come in a fixed order: 1 moves the new sibling onto the target, 2 moves the
    // target aside, 3 tries the new sibling again, 4 moves the old file back. With {1, 3}, calls 2
    // and 4 succeed, so the old content leaves and returns. With {1, 2}, the target never moves.
    const Row rows[] = {
        {"sibling write", fsops::Operation::WriteFile, {1}, fsops::Fault::DiskFull, true},
        {"first move and moving aside", fsops::Operation::Rename, {1, 2}, fsops::Fault::InUse, true},
        {"second move", fsops::Operation::Rename, {1, 3}, fsops::Fault::PermissionDenied, true},
        {"first move of a new file", fsops::Operation::Rename, {1}, fsops::Fault::PermissionDenied, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TempFolder temp;
        const auto target = temp / "t.dll";
        if (row.target_exists) {
            write_text(target, "old");
        }
        int seen = 0;
        // The counter goes up just for calls of the row's operation, because the first condition
        // short-circuits. For {1, 3} the renames fail, pass, fail, pass. The hook holds a
        // reference to the counter, which therefore has to be declared first.
        fsops::ScopedFaultHook hook([&](const fsops::Call& call) -> std::optional<fsops::Fault> {
            if (call.operation != row.operation || !row.failing.contains(++seen)) {
                return std::nullopt;
            }
            return row.fault;
        });
        const auto written = write_file_replacing(target, bytes_of("new content"), WhenInUse::MoveAside,
                                                  fsops::FileMode::Regular);
        ASSERT_FALSE(written);
        const auto* failure = written.error().get<InstallError::Write>();
        // Stops here if the error is of another kind, since the next lines dereference the
        // pointer.
        ASSERT_NE(failure, nullptr);
        EXPECT_EQ(failure->path, target.string());
        // The error is the one that stopped the work, never a later "not found".
        EXPECT_EQ(failure->error, fsops::fault_error(row.fault).display());
        // For the row without a target, nothing may appear at its path, and reading a missing file
        // gives nullopt.
        EXPECT_EQ(read_text(target), row.target_exists ? std::optional<std::string>("old") : std::nullopt);
        EXPECT_FALSE(exists_here(temp / "t.dll.kavrel-new"));
    }
}

// The second move and the move back both fail: the target is gone, so both siblings stay, and the
// next leftover step puts the old content back instead of deleting the only copy of it.
TEST(WriteFileReplacing, AFailedMoveBackKeepsBothSiblingsForTheLeftoverStep) {
    TempFolder temp;
    const auto target = temp / "t.dll";
    write_text(target, "old");
    // The leftover step finds siblings through this list; without the entry it would have no
    // reason to look at t.dll.
    write_text(file_list_path(temp.path()), "t.dll");
    {
        // Chosen by destination instead of by count: each move onto the target fails, the move
        // back included, while moving the target aside goes to another name and passes. The hook
        // ends with this block, so the leftover step below can rename again.
        fsops::ScopedFaultHook hook([&](const fsops::Call& call) -> std::optional<fsops::Fault> {
            if (call.operation == fsops::Operation::Rename && call.destination == target) {
                return fsops::Fault::PermissionDenied;
            }
            return std::nullopt;
        });
        ASSERT_FALSE(
            write_file_replacing(target, bytes_of("new"), WhenInUse::MoveAside, fsops::FileMode::Regular));
    }
    EXPECT_FALSE(exists_here(target));
    EXPECT_EQ(read_text(temp / "t.dll.kavrel-old"), "old");
    EXPECT_EQ(read_text(temp / "t.dll.kavrel-new"), "new");

    remove_leftovers(temp.path());
    EXPECT_EQ(read_text(target), "old");
    EXPECT_EQ(tree_of(temp.path()), (std::vector<std::string>{".kavrel", ".kavrel/files", "t.dll"}));
}

TEST(FileList, ReadsOnlySafeLinesExactlyAsWritten) {
    TempFolder temp;
    // Of the four lines, the first loses its carriage return, "../x" is dropped because it climbs
    // out of the folder, the empty one is skipped, and the last keeps its backslash.
    write_text(file_list_path(temp.path()), "a.dll\r\n../x\n\nsub\\b.dll");
    EXPECT_EQ(read_file_list(temp.path()), (std::vector<std::string>{"a.dll", "sub\\b.dll"}));

    // These bytes aren't valid UTF-8, and one such line voids the whole list: even a.dll isn't
    // returned.
    write_text(file_list_path(temp.path()), "a.dll\n\xff\xfe.dll");
    EXPECT_TRUE(read_file_list(temp.path()).empty());

    fs::remove(file_list_path(temp.path()));
    EXPECT_TRUE(read_file_list(temp.path()).empty());
}

TEST(FileList, WritesLinesJoinedByLfWithoutAFinalOne) {
    TempFolder temp;
    EXPECT_EQ(file_list_text({}), "");
    // Order and duplicates are kept as given.
    EXPECT_EQ(file_list_text({"a", "b/c", "a"}), "a\nb/c\na");
    ASSERT_TRUE(write_file_list(temp.path(), {"bin\\x.dll", "app.exe"}));
    EXPECT_EQ(read_text(temp / ".kavrel/files"), "bin\\x.dll\napp.exe");
    EXPECT_EQ(tree_of(temp / ".kavrel"), std::vector<std::string>{"files"});
}

TEST(FileList, AFailedWriteKeepsTheOldList) {
    TempFolder temp;
    write_text(file_list_path(temp.path()), "old.dll");
    fsops::ScopedFaultHook hook([](const fsops::Call& call) -> std::optional<fsops::Fault> {
        return call.operation == fsops::Operation::WriteFile ? std::optional(fsops::Fault::DiskFull)
                                                             : std::nullopt;
    });
    const auto written = write_file_list(temp.path(), {"new.dll", "other.dll"});
    ASSERT_FALSE(written);
    // The error names the list itself, the path the caller asked to write, not a sibling.
    EXPECT_EQ(written.error().get<InstallError::Write>()->path, file_list_path(temp.path()).string());
    EXPECT_EQ(read_text(file_list_path(temp.path())), "old.dll");
}

TEST(RemoveLeftovers, DeletesBothSiblingsOfListedFilesAndTheUninstaller) {
    TempFolder temp;
    // The backslash in the list has to match the "bin" folder on disk under POSIX too, or the
    // siblings of a.dll would stay.
    write_text(file_list_path(temp.path()), "bin\\a.dll\nb.dll");
    for (const char* name :
         {"bin/a.dll", "bin/a.dll.kavrel-old", "bin/a.dll.kavrel-new", "b.dll.kavrel-new", "Uninstall.exe",
          "Uninstall.exe.kavrel-old", "Uninstall.exe.kavrel-new", "foreign.kavrel-old"}) {
        write_text(temp / name, "x");
    }
    // At this point b.dll has just a "kavrel-new" sibling, which is deleted and not promoted:
    // otherwise b.dll would hold "x" below, not "old b".
    remove_leftovers(temp.path());
    // b.dll is missing, so its "kavrel-old" sibling would be its only copy: it is moved back.
    write_text(temp / "b.dll.kavrel-old", "old b");
    remove_leftovers(temp.path());
    EXPECT_EQ(read_text(temp / "b.dll"), "old b");
    // foreign.kavrel-old survives because no listed file has that name; the suffix alone is no
    // reason to delete.
    EXPECT_EQ(tree_of(temp.path()),
              (std::vector<std::string>{".kavrel", ".kavrel/files", "Uninstall.exe", "b.dll", "bin",
                                        "bin/a.dll", "foreign.kavrel-old"}));

    // Without a list, the uninstaller's siblings still go; without the uninstaller, the old one is
    // put back, so the installation keeps its way to be removed.
    TempFolder bare;
    write_text(bare / "Uninstall.exe", "x");
    write_text(bare / "Uninstall.exe.kavrel-old", "x");
    write_text(bare / "Uninstall.exe.kavrel-new", "x");
    remove_leftovers(bare.path());
    EXPECT_EQ(tree_of(bare.path()), std::vector<std::string>{"Uninstall.exe"});
    // With the uninstaller gone, its old sibling becomes the copy to keep, while the new one is
    // still deleted.
    fs::remove(bare / "Uninstall.exe");
    write_text(bare / "Uninstall.exe.kavrel-old", "old uninstaller");
    write_text(bare / "Uninstall.exe.kavrel-new", "x");
    remove_leftovers(bare.path());
    EXPECT_EQ(tree_of(bare.path()), std::vector<std::string>{"Uninstall.exe"});
    EXPECT_EQ(read_text(bare / "Uninstall.exe"), "old uninstaller");
}

TEST(RemoveLeftovers, NeverDeletesThroughALinkedFolder) {
    TempFolder temp;
    write_text(temp / "elsewhere/a.dll.kavrel-old", "not ours");
    fs::create_directories(temp / "install");
    // The listed path looks as if it lies inside the install folder, but the link leads its
    // sibling to a folder outside.
    fs::create_directory_symlink(temp / "elsewhere", temp / "install/bin");
    write_text(file_list_path(temp / "install"), "bin/a.dll");
    remove_leftovers(temp / "install");
    EXPECT_EQ(read_text(temp / "elsewhere/a.dll.kavrel-old"), "not ours");
}

TEST(PathCompare, ComparesComponentsWithSeparatorsAlike) {
    EXPECT_TRUE(same_path("/a/b", "/a//b/"));
    EXPECT_TRUE(same_path("/a\\b", "/a/b"));
    EXPECT_FALSE(same_path("/a/b", "a/b"));
    EXPECT_TRUE(is_within("/a/b/c", "/a/b"));
    // A folder counts as within itself, and the trailing separator makes no difference.
    EXPECT_TRUE(is_within("/a/b", "/a/b/"));
    // Whole components are compared: as plain text "/a/bc" does begin with "/a/b".
    EXPECT_FALSE(is_within("/a/bc", "/a/b"));
    EXPECT_EQ(relative_path_key("bin\\x.dll"), "bin/x.dll");
    // A path that climbs out has no key, so callers must handle nullopt.
    EXPECT_EQ(relative_path_key("../x"), std::nullopt);
#ifndef _WIN32
    // POSIX names are exact: letter case makes another file.
    EXPECT_FALSE(same_path("/a/B", "/a/b"));
    EXPECT_NE(relative_path_key("Bin/x.dll"), relative_path_key("bin/x.dll"));
#else
    // On Windows letter case and the kind of separator are both ignored, so these two spellings
    // are one folder.
    EXPECT_TRUE(same_path("C:\\Apps\\Demo", "c:/apps/DEMO"));
    EXPECT_EQ(relative_path_key("Bin/x.dll"), relative_path_key("bin/X.DLL"));
#endif
}

}  // namespace
}  // namespace kavrel::bundle
