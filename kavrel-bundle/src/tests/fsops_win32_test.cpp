// The Win32 backend of fsops against the real file system (under Wine in CI).

#include <windows.h>

#include <gtest/gtest.h>

#include "kavrel-bundle/src/fsops/fsops.hpp"
#include "kavrel-bundle/src/tests/win32_fixture.hpp"

namespace kavrel::bundle {
namespace {

using testing::exists_here;
using testing::HeldFile;
using testing::read_text;
using testing::TempFolder;
using testing::write_text;
namespace fs = std::filesystem;

// Checks that code and text agree: for code 2 the text has to end in " (os error 2)". Only the
// ending is compared, since the system's message before it can vary with the language. An error
// that carries no code doesn't match.
bool ends_with_code(const SystemError& error, std::uint32_t code) {
    return error.code() == code && error.display().ends_with(" (os error " + std::to_string(code) + ")");
}

TEST(FsopsWin32, WritesReadsAndReplacesFiles) {
    TempFolder temp;
    // The wide literal holds a space, accented letters and Japanese ones, so a step that went
    // through a narrow code page without them would miss the file. Neither of its two folders
    // exists yet.
    const fs::path file = temp / L"sub\\d\u00e9j\u00e0 \u65e5\u672c\\file.bin";
    ASSERT_TRUE(fsops::create_directories(file.parent_path()));
    ASSERT_TRUE(fsops::create_directories(file.parent_path()));  // existing: success
    ASSERT_TRUE(
        fsops::write_file(file, std::string_view("a longer first content"), fsops::FileMode::Executable));
    // The second content has 5 bytes against 22, so leftovers of the first would show in the text
    // and in the size below.
    ASSERT_TRUE(fsops::write_file(file, std::string_view("short"), fsops::FileMode::Regular));
    EXPECT_EQ(read_text(file), "short");

    const auto found = fsops::metadata(file);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->kind, fsops::EntryKind::File);
    EXPECT_EQ(found->size, 5u);
    EXPECT_EQ(fsops::metadata(file.parent_path())->kind, fsops::EntryKind::Directory);

    const fs::path replacement = temp / L"new.bin";
    write_text(replacement, "new");
    // The target exists at this point and has to be replaced. The source name is gone afterwards:
    // a move, not a copy.
    ASSERT_TRUE(fsops::rename_replacing(replacement, file));
    EXPECT_EQ(read_text(file), "new");
    EXPECT_FALSE(exists_here(replacement));

    const std::vector<std::uint8_t> big(3 << 20, 0x5A);
    ASSERT_TRUE(fsops::write_file(file, big, fsops::FileMode::Regular));
    EXPECT_EQ(fsops::read_file(file), big);
}

TEST(FsopsWin32, ErrorsKeepTheirWindowsCodes) {
    TempFolder temp;
    const auto missing = fsops::metadata(temp / L"missing.txt");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().kind(), SystemError::Kind::NotFound);
    EXPECT_TRUE(ends_with_code(missing.error(), ERROR_FILE_NOT_FOUND)) << missing.error().display();

    // Here the folders are missing too, for which Windows has a code of its own,
    // ERROR_PATH_NOT_FOUND. It has to map to NotFound as well, so only the kind is checked.
    const auto read = fsops::read_file(temp / L"no\\such\\file");
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().kind(), SystemError::Kind::NotFound);

    // A file in the way of a folder.
    write_text(temp / L"plain", "x");
    const auto made = fsops::create_directories(temp / L"plain");
    ASSERT_FALSE(made);
    // A folder that already exists counts as success, so "already exists" can't simply be ignored:
    // it has to stay an error when a file has the name.
    EXPECT_TRUE(ends_with_code(made.error(), ERROR_ALREADY_EXISTS)) << made.error().display();
    EXPECT_FALSE(fsops::create_directories(temp / L"plain\\below"));

    EXPECT_EQ(fsops::remove_tree(temp / L"missing").error().kind(), SystemError::Kind::NotFound);
}

TEST(FsopsWin32, AFileHeldOpenIsInUse) {
    TempFolder temp;
    const fs::path file = temp / L"held.dll";
    write_text(file, "old");
    write_text(temp / L"held.dll.kavrel-new", "new");
    // Asked before the hold as well, so that the answer below can only come from the hold.
    EXPECT_FALSE(fsops::is_in_use(file));
    EXPECT_FALSE(fsops::is_in_use(temp / L"missing.dll"));
    {
        HeldFile held(file);
        EXPECT_TRUE(fsops::is_in_use(file));

        // Replacing, overwriting and deleting may be refused by Windows with different codes, so
        // the shared kind InUse is what the three have in common. Only the deletion's code is
        // fixed, to ERROR_SHARING_VIOLATION.
        const auto replaced = fsops::rename_replacing(temp / L"held.dll.kavrel-new", file);
        ASSERT_FALSE(replaced);
        EXPECT_EQ(replaced.error().kind(), SystemError::Kind::InUse) << replaced.error().display();
        const auto written = fsops::write_file(file, std::string_view("x"), fsops::FileMode::Regular);
        ASSERT_FALSE(written);
        EXPECT_EQ(written.error().kind(), SystemError::Kind::InUse);
        const auto removed = fsops::remove_file(file);
        ASSERT_FALSE(removed);
        EXPECT_EQ(removed.error().kind(), SystemError::Kind::InUse);
        EXPECT_TRUE(ends_with_code(removed.error(), ERROR_SHARING_VIOLATION)) << removed.error().display();
    }
    // The hold ended with the inner scope, so the file can be read freely again.
    EXPECT_EQ(read_text(file), "old");
    EXPECT_FALSE(fsops::is_in_use(file));
}

TEST(FsopsWin32, RemovesTreesAndEmptyFolders) {
    TempFolder temp;
    write_text(temp / L"tree\\a\\b\\c.txt", "c");
    write_text(temp / L"tree\\top.txt", "t");
    ASSERT_TRUE(fsops::create_directories(temp / L"tree\\empty"));

    // The folder still has entries, so this must fail and delete none of them; a full folder needs
    // remove_tree.
    EXPECT_FALSE(fsops::remove_empty_directory(temp / L"tree"));
    ASSERT_TRUE(fsops::remove_empty_directory(temp / L"tree\\empty"));
    ASSERT_TRUE(fsops::remove_tree(temp / L"tree"));
    EXPECT_FALSE(exists_here(temp / L"tree"));

    write_text(temp / L"single.txt", "s");
    // A plain file is a valid root for remove_tree too.
    ASSERT_TRUE(fsops::remove_tree(temp / L"single.txt"));
    EXPECT_FALSE(exists_here(temp / L"single.txt"));
}

TEST(FsopsWin32, LinksAreDeletedNotFollowed) {
    TempFolder temp;
    write_text(temp / L"outside\\keep.txt", "keep");
    ASSERT_TRUE(fsops::create_directories(temp / L"tree"));
    const fs::path link = temp / L"tree\\link";
    // Without the right to make links (or under a Wine that only pretends to) there is nothing to test.
    if (!CreateSymbolicLinkW(link.c_str(), (temp / L"outside").c_str(), SYMBOLIC_LINK_FLAG_DIRECTORY) ||
        !exists_here(link)) {
        GTEST_SKIP() << "this system makes no folder links here";
    }
    // Described as the folder behind it, the link would lead a walk by kinds into "outside".
    const auto found = fsops::metadata(link);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->kind, fsops::EntryKind::Link);
    ASSERT_TRUE(fsops::remove_tree(temp / L"tree"));
    EXPECT_FALSE(exists_here(temp / L"tree"));
    EXPECT_EQ(read_text(temp / L"outside\\keep.txt"), "keep");
}

TEST(FsopsWin32, NamesCompareWithoutLetterCase) {
    // In UTF-8 the small letter is C3 A9 and the capital C3 89, so the keys agree only if folding
    // covers more than ASCII. The next check rules out a key that is the same for all names.
    EXPECT_EQ(fsops::name_key("d\xc3\xa9mo.EXE"), fsops::name_key("D\xc3\x89MO.exe"));
    EXPECT_NE(fsops::name_key("a"), fsops::name_key("b"));
    EXPECT_EQ(fsops::current_process_id(), GetCurrentProcessId());
}

// Files whose size says something else than their content, as a file changing while it is read:
// the host's /proc reports 0 bytes for text it has, /sys 4096 for a line.
TEST(FsopsWin32, AFileThatChangesSizeWhileReadIsAnError) {
    // By default Wine shows the host's root folder as drive Z:, which is how Win32 calls reach
    // these files.
    for (const wchar_t* path :
         {L"Z:\\proc\\self\\status", L"Z:\\sys\\kernel\\mm\\transparent_hugepage\\enabled"}) {
        if (GetFileAttributesW(path) == INVALID_FILE_ATTRIBUTES) {
            continue;  // not under Wine on Linux
        }
        const auto read = fsops::read_file(path);
        ASSERT_FALSE(read);
        EXPECT_EQ(read.error().display(), "the file changed size while it was read");
    }
}

TEST(FsopsWin32, WritesPartsOneAfterTheOther) {
    TempFolder temp;
    const std::vector<std::uint8_t> first(70'000, 'a'), second(5, 'b');
    // The empty middle part must add nothing: the result has 70,000 + 0 + 5 bytes.
    const ByteView parts[] = {first, {}, second};
    ASSERT_TRUE(fsops::write_file_joined(temp / L"joined.exe", parts, fsops::FileMode::Executable));
    EXPECT_EQ(read_text(temp / L"joined.exe"), std::string(70'000, 'a') + "bbbbb");
}

// A new file is made only where nothing is, and a file held open stays as it was.
TEST(FsopsWin32, ANewFileIsMadeOnlyWhereNothingIs) {
    TempFolder temp;
    const std::vector<std::uint8_t> bytes(70'000, 'n');
    const ByteView parts[] = {bytes};
    ASSERT_TRUE(fsops::create_file_joined(temp / L"app.exe", parts, fsops::FileMode::Executable));
    EXPECT_EQ(read_text(temp / L"app.exe"), std::string(70'000, 'n'));

    write_text(temp / L"file.dll", "keep");
    write_text(temp / L"held.dll", "keep");
    ASSERT_TRUE(CreateDirectoryW((temp / L"folder").c_str(), nullptr));
    HeldFile held(temp / L"held.dll");
    // "FILE.DLL" names the same file as "file.dll", since Windows compares names without case. The
    // held file must give AlreadyExists and not InUse: a taken name is reported as such, whether
    // or not the file could be opened.
    for (const wchar_t* name : {L"file.dll", L"held.dll", L"FILE.DLL", L"folder"}) {
        const auto created = fsops::create_file_joined(temp / name, parts, fsops::FileMode::Regular);
        ASSERT_FALSE(created);
        EXPECT_EQ(created.error().kind(), SystemError::Kind::AlreadyExists);
    }
    held.release();
    EXPECT_EQ(read_text(temp / L"file.dll"), "keep");
    EXPECT_EQ(read_text(temp / L"held.dll"), "keep");
    EXPECT_TRUE(fs::is_directory(temp / L"folder"));
}

}  // namespace
}  // namespace kavrel::bundle
