/*
 * Runs the file-operations layer against the real Linux file system: whole-file writes and reads,
 * large memory blocks, files in use, tree deletion and links. A test builds its files in a
 * temporary folder, calls fsops and then looks at what is on disk, because an operation that fails
 * must also leave the right things behind. Failures come from real sources such as /dev/full or
 * from a ScopedFaultHook, which affects the fsops calls after it in its scope and so is installed
 * after the set-up.
 */
#include "kavrel-bundle/src/fsops/fsops.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "kavrel-bundle/src/fsops/faults.hpp"
#include "kavrel-bundle/src/fsops/pages_ahead.hpp"
#include "kavrel-bundle/src/tests/engine_fixture.hpp"

namespace kavrel::bundle {
namespace {

using testing::HeldFile;
using testing::read_text;
using testing::TempFolder;
using testing::write_text;
namespace fs = std::filesystem;

TEST(FsopsWrite, WritesTheWholeContentWithTheModeOfItsKind) {
    TempFolder temp;
    // The mask belongs to the whole process, so it is put back before the checks; otherwise later
    // tests would create their files under 077.
    const mode_t old_mask = ::umask(077);  // the mode is exact, whatever the umask
    ASSERT_TRUE(fsops::write_file(temp / "lib.dll", std::string_view("library"), fsops::FileMode::Regular));
    ASSERT_TRUE(
        fsops::write_file(temp / "app.exe", std::string_view("program"), fsops::FileMode::Executable));
    ::umask(old_mask);

    EXPECT_EQ(read_text(temp / "lib.dll"), "library");
    // Under a mask of 077 a plain create with 0644 would give 0600, and one with 0755 would give
    // 0700.
    EXPECT_EQ(testing::permission_bits(temp / "lib.dll"), 0644u);
    EXPECT_EQ(testing::permission_bits(temp / "app.exe"), 0755u);

    // Writing again truncates: nothing of the longer old content is left.
    ASSERT_TRUE(fsops::write_file(temp / "lib.dll", std::string_view("v2"), fsops::FileMode::Regular));
    EXPECT_EQ(read_text(temp / "lib.dll"), "v2");
}

TEST(FsopsWrite, AFullDiskIsAnErrorNotAShorterFile) {
    // /dev/full opens like a file but refuses writes with ENOSPC, so the failure comes from the
    // system itself and needs no hook.
    const auto written = fsops::write_file("/dev/full", std::string_view("bytes"), fsops::FileMode::Regular);
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().kind(), SystemError::Kind::StorageFull);
    EXPECT_EQ(written.error().code(), ENOSPC);
}

// Files whose size says something else than their content, as a file changing while it is read:
// /proc reports 0 bytes for text it has, /sys 4096 for a line.
TEST(FsopsRead, AFileThatChangesSizeWhileReadIsAnError) {
    // A reader that trusted the reported size would return nothing for the first path and accept a
    // short read for the second; both have to fail instead.
    for (const char* path : {"/proc/self/status", "/sys/kernel/mm/transparent_hugepage/enabled"}) {
        SCOPED_TRACE(path);
        if (!fs::exists(path)) {
            continue;
        }
        const auto read = fsops::read_file(path);
        ASSERT_FALSE(read);
        EXPECT_EQ(read.error().display(), "the file changed size while it was read");
    }
}

TEST(FsopsRead, ReadsExactlyTheFileAndPipesToTheirEnd) {
    TempFolder temp;
    const std::vector<std::uint8_t> big((3 << 20) + 7, 0x5A);
    ASSERT_TRUE(fsops::write_file(temp / "big.bin", big, fsops::FileMode::Regular));
    EXPECT_EQ(fsops::read_file(temp / "big.bin"), big);
    // Large enough for a block of its own, and a size that ends inside a page.
    std::vector<std::uint8_t> larger((9 << 20) + 5);
    for (std::size_t i = 0; i < larger.size(); ++i) {
        // A page of 4096 bytes is a multiple of 256, so with i * 131 alone every page would look
        // alike. Adding the page number i >> 12 makes neighbouring pages differ, and a shifted or
        // swapped page shows: byte 4096 is 1 where byte 0 is 0.
        larger[i] = static_cast<std::uint8_t>(i * 131 + (i >> 12));
    }
    ASSERT_TRUE(fsops::write_file(temp / "larger.bin", larger, fsops::FileMode::Regular));
    EXPECT_EQ(fsops::read_file(temp / "larger.bin"), larger);
    // A reported size of 0 is an error only when bytes follow it, as in /proc; a file that is
    // really empty reads as an empty vector.
    ASSERT_TRUE(fsops::write_file(temp / "empty.bin", std::string_view(), fsops::FileMode::Regular));
    EXPECT_EQ(fsops::read_file(temp / "empty.bin"), std::vector<std::uint8_t>());
    const auto directory = fsops::read_file(temp.path());
    ASSERT_FALSE(directory);
    EXPECT_EQ(directory.error().code(), EISDIR);
}

// A block big enough to be mapped on its own starts on a huge page, so every whole 2 MiB of it can
// be one; all of its bytes are there to write and read, and giving pages of its middle back leaves
// the rest as it was.
TEST(FsopsBlock, LargeBlocksHoldTheirWholeSizeAndStartOnAHugePage) {
    constexpr std::size_t kHugePage = std::size_t{2} << 20;
    // The sizes lie on both sides of the limit at two huge pages: 4 MiB - 1 makes no promise about
    // its start, 4 MiB and 9 MiB + 5 must start on a 2 MiB boundary. A size of 0 still gives a
    // non-null block.
    for (const std::size_t size : {std::size_t{0}, std::size_t{1}, (std::size_t{4} << 20) - 1,
                                   std::size_t{4} << 20, (std::size_t{9} << 20) + 5}) {
        SCOPED_TRACE(size);
        const auto block = fsops::allocate_block(size);
        ASSERT_NE(block, nullptr);
        if (size >= 2 * kHugePage) {
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block.get()) % kHugePage, 0u);
        }
        for (std::size_t i = 0; i < size; i += 4093) {
            block[i] = static_cast<std::uint8_t>(i);
        }
        // With no bytes, size - 1 would wrap round; with one, the first and last byte are the same
        // and the mark below would overwrite the 0 expected at index 0.
        if (size < 2) {
            continue;
        }
        block[size - 1] = 0xA5;
        if (size > 3 * 4096) {
            // The range starts at the second page and ends 8192 bytes before the block does; for 4
            // MiB it runs from 4096 to 4,186,112. The marks at 0, 4093 and size - 1 lie outside
            // it, and the discarded bytes aren't read again.
            fsops::discard_pages(ByteView(block.get() + 4096, size - 3 * 4096));
        }
        EXPECT_EQ(block[0], 0);
        EXPECT_EQ(block[size - 1], 0xA5);
        if (size > 4093) {
            EXPECT_EQ(block[4093], static_cast<std::uint8_t>(4093));
        }
    }
}

// The pages made present ahead of a writer keep every byte it wrote, wherever the two meet: a
// block filled in odd-sized steps reads back whole. Stopping part-way (a writer that fails) joins.
TEST(FsopsBlock, PagesMadePresentAheadOfTheWriterKeepWhatItWrote) {
    // A probe on a throwaway 8 MiB block, which lives until the whole condition is evaluated, so
    // the span stays valid during the call.
    if (!fsops::populate_pages(std::span<std::uint8_t>(fsops::allocate_block(8u << 20).get(), 8u << 20))) {
        GTEST_SKIP() << "this kernel can't make pages present without writing them";
    }
    constexpr std::size_t kSize = (std::size_t{41} << 20) + 7;
    // One byte less than 32 pages, so step n ends n bytes before a page boundary: at 131,071, then
    // 262,142 and so on.
    constexpr std::size_t kStep = 131'071;  // never on a page's boundary for long
    // The shift picks bits 24 to 31 of the product, so neighbouring bytes differ and a page reset
    // to zero would show.
    const auto value = [](std::size_t at) { return static_cast<std::uint8_t>(at * 2654435761u >> 24); };
    for (const std::size_t stop_at : {kSize, kSize / 3}) {
        SCOPED_TRACE(stop_at);
        const auto block = fsops::allocate_block(kSize);
        ASSERT_NE(block, nullptr);
        {
            // The inner scope ends the helper's life before the block is read back; the block is
            // declared outside it, so the memory outlives the helper.
            fsops::PagesAhead ahead(std::span<std::uint8_t>(block.get(), kSize));
            for (std::size_t at = 0; at < stop_at; at += kStep) {
                const std::size_t end = std::min(at + kStep, stop_at);
                for (std::size_t i = at; i < end; ++i) {
                    block[i] = value(i);
                }
                ahead.filled_up_to(end);
            }
        }
        std::size_t wrong = 0;
        for (std::size_t i = 0; i < stop_at; ++i) {
            wrong += block[i] != value(i);
        }
        EXPECT_EQ(wrong, 0u);
    }
}

TEST(FsopsWrite, WritesPartsOneAfterTheOther) {
    TempFolder temp;
    const std::string_view first = "program ", second = "archive ", third = "trailer";
    const auto bytes = [](std::string_view text) {
        return ByteView(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    };
    // The empty part in second place must add nothing and must not end the writing early.
    const ByteView parts[] = {bytes(first), {}, bytes(second), bytes(third)};
    ASSERT_TRUE(fsops::write_file_joined(temp / "joined.exe", parts, fsops::FileMode::Executable));
    EXPECT_EQ(read_text(temp / "joined.exe"), "program archive trailer");

    // A full disk leaves the first half of all the parts, as for one.
    fsops::ScopedFaultHook hook([](const fsops::Call&) { return fsops::Fault::DiskFull; });
    EXPECT_FALSE(fsops::write_file_joined(temp / "half.exe", parts, fsops::FileMode::Executable));
    // The parts have 8 + 0 + 8 + 7 = 23 bytes together; half of that, rounded down, is 11, which
    // cuts inside "archive ".
    EXPECT_EQ(read_text(temp / "half.exe"), "program arc");
}

// The target exists and can be written, so an ordinary open that truncates would follow the link
// and lose "keep". The result alone wouldn't show that, hence the look at the content.
TEST(FsopsWrite, NeverWritesThroughALinkAtThePath) {
    TempFolder temp;
    write_text(temp / "outside.txt", "keep");
    fs::create_symlink(temp / "outside.txt", temp / "planted");
    EXPECT_FALSE(fsops::write_file(temp / "planted", std::string_view("evil"), fsops::FileMode::Regular));
    EXPECT_EQ(read_text(temp / "outside.txt"), "keep");
}

// A new file is made only where nothing is: anything at the path stays exactly as it was.
TEST(FsopsWrite, ANewFileIsMadeOnlyWhereNothingIs) {
    TempFolder temp;
    const std::string_view text = "new bytes";
    const ByteView parts[] = {ByteView(reinterpret_cast<const std::uint8_t*>(text.data()), text.size())};
    const mode_t old_mask = ::umask(077);
    ASSERT_TRUE(fsops::create_file_joined(temp / "app.exe", parts, fsops::FileMode::Executable));
    ::umask(old_mask);
    EXPECT_EQ(read_text(temp / "app.exe"), "new bytes");
    EXPECT_EQ(testing::permission_bits(temp / "app.exe"), 0755u);

    write_text(temp / "file", "keep");
    fs::create_directory(temp / "folder");
    write_text(temp / "outside.txt", "keep");
    fs::create_symlink(temp / "outside.txt", temp / "link");
    // For a dangling link fs::exists says that nothing is there, and an ordinary creating open
    // would follow it and make "nowhere". The link itself has to count as something at the path.
    fs::create_symlink(temp / "nowhere", temp / "dangling");
    for (const char* name : {"file", "folder", "link", "dangling", "app.exe"}) {
        SCOPED_TRACE(name);
        const auto created = fsops::create_file_joined(temp / name, parts, fsops::FileMode::Regular);
        ASSERT_FALSE(created);
        EXPECT_EQ(created.error().kind(), SystemError::Kind::AlreadyExists);
    }
    EXPECT_EQ(read_text(temp / "file"), "keep");
    EXPECT_EQ(read_text(temp / "outside.txt"), "keep");
    EXPECT_FALSE(fs::exists(temp / "nowhere"));
    EXPECT_TRUE(fs::is_directory(temp / "folder"));
    EXPECT_EQ(read_text(temp / "app.exe"), "new bytes");

    // A forced full disk leaves the first half, as a crash part-way would.
    fsops::ScopedFaultHook hook([](const fsops::Call&) { return fsops::Fault::DiskFull; });
    EXPECT_FALSE(fsops::create_file_joined(temp / "half.dll", parts, fsops::FileMode::Regular));
    // Half of 9 bytes, rounded down, is 4. The partial file stays, so clearing it away is left to
    // the caller.
    EXPECT_EQ(read_text(temp / "half.dll"), "new ");
}

TEST(FsopsInUse, HeldFilesBehaveAsRunningProgramsOnWindows) {
    TempFolder temp;
    write_text(temp / "app.exe", "old");
    write_text(temp / "app.exe.kavrel-new", "new");
    HeldFile held(temp / "app.exe");

    EXPECT_TRUE(fsops::is_in_use(temp / "app.exe"));
    EXPECT_FALSE(fsops::is_in_use(temp / "app.exe.kavrel-new"));
    EXPECT_FALSE(fsops::is_in_use(temp / "missing.exe"));

    // Replacing by rename and deleting fail with the in-use kind; the file is untouched.
    const auto replaced = fsops::rename_replacing(temp / "app.exe.kavrel-new", temp / "app.exe");
    ASSERT_FALSE(replaced);
    EXPECT_EQ(replaced.error().kind(), SystemError::Kind::InUse);
    const auto removed = fsops::remove_file(temp / "app.exe");
    ASSERT_FALSE(removed);
    EXPECT_EQ(removed.error().kind(), SystemError::Kind::InUse);
    const auto overwritten =
        fsops::write_file(temp / "app.exe", std::string_view("x"), fsops::FileMode::Regular);
    ASSERT_FALSE(overwritten);
    EXPECT_EQ(overwritten.error().kind(), SystemError::Kind::InUse);
    // An overwrite that truncated the file before noticing the hold would fail here, even though
    // it returned the right error.
    EXPECT_EQ(read_text(temp / "app.exe"), "old");

    // Moving it aside succeeds, and then the name is free.
    ASSERT_TRUE(fsops::rename_replacing(temp / "app.exe", temp / "app.exe.kavrel-old"));
    // The same rename failed above. It works now because the hold went with the file to its new
    // name, so a program in use is replaced by moving it aside first.
    ASSERT_TRUE(fsops::rename_replacing(temp / "app.exe.kavrel-new", temp / "app.exe"));
    EXPECT_EQ(read_text(temp / "app.exe"), "new");
    EXPECT_EQ(read_text(temp / "app.exe.kavrel-old"), "old");

    held.release();
    EXPECT_FALSE(fsops::is_in_use(temp / "app.exe.kavrel-old"));
    EXPECT_TRUE(fsops::remove_file(temp / "app.exe.kavrel-old"));
}

TEST(FsopsRemoveTree, DeletesLinksButNeverWhatTheyPointTo) {
    TempFolder temp;
    write_text(temp / "elsewhere/precious.txt", "keep");
    write_text(temp / "tree/a/b/file.txt", "x");
    // This link names a folder outside the tree; a walk that went into it would delete
    // "precious.txt".
    fs::create_directory_symlink(temp / "elsewhere", temp / "tree/a/link-to-folder");
    fs::create_symlink(temp / "elsewhere/precious.txt", temp / "tree/link-to-file");

    ASSERT_TRUE(fsops::remove_tree(temp / "tree"));
    EXPECT_FALSE(testing::exists_here(temp / "tree"));
    EXPECT_EQ(read_text(temp / "elsewhere/precious.txt"), "keep");

    // A link as the path itself: the link goes, the folder it names stays.
    fs::create_directory_symlink(temp / "elsewhere", temp / "top-link");
    ASSERT_TRUE(fsops::remove_tree(temp / "top-link"));
    EXPECT_FALSE(testing::exists_here(temp / "top-link"));
    EXPECT_EQ(read_text(temp / "elsewhere/precious.txt"), "keep");

    // A path that isn't there is reported and not taken as already deleted, so callers that don't
    // mind have to check the kind.
    const auto missing = fsops::remove_tree(temp / "nothing");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().kind(), SystemError::Kind::NotFound);
}

TEST(FsopsRemoveTree, AHeldFileStaysWithItsFoldersAndTheRestGoes) {
    TempFolder temp;
    write_text(temp / "tree/keep/held.exe", "running");
    write_text(temp / "tree/gone/other.txt", "x");
    HeldFile held(temp / "tree/keep/held.exe");

    const auto removed = fsops::remove_tree(temp / "tree");
    ASSERT_FALSE(removed);
    EXPECT_EQ(removed.error().kind(), SystemError::Kind::InUse);
    // Deletion goes on past the file it can't remove: "gone" disappears whatever the order of the
    // walk, and "keep" stays because it isn't empty.
    EXPECT_EQ(testing::tree_of(temp / "tree"), (std::vector<std::string>{"keep", "keep/held.exe"}));
}

TEST(FsopsMetadata, ReportsLinksAsLinks) {
    TempFolder temp;
    write_text(temp / "file", "12345");
    fs::create_directory(temp / "folder");
    fs::create_directory_symlink(temp / "folder", temp / "link");

    EXPECT_EQ(fsops::metadata(temp / "file")->kind, fsops::EntryKind::File);
    EXPECT_EQ(fsops::metadata(temp / "file")->size, 5u);
    EXPECT_EQ(fsops::metadata(temp / "folder")->kind, fsops::EntryKind::Directory);
    // The link names a folder, so a lookup that followed it would answer Directory here.
    EXPECT_EQ(fsops::metadata(temp / "link")->kind, fsops::EntryKind::Link);
    EXPECT_EQ(fsops::metadata(temp / "missing").error().kind(), SystemError::Kind::NotFound);
}

TEST(FsopsHasContent, IsTrueOnlyForTheSameBytes) {
    TempFolder temp;
    const std::string big(200'000, 'x');
    write_text(temp / "big", big);
    write_text(temp / "empty", "");
    const auto bytes = [](std::string_view text) { return testing::bytes_of(text); };
    EXPECT_TRUE(fsops::has_content(temp / "big", bytes(big)));
    // The expected bytes are a prefix of the file, so comparing only that many would wrongly
    // succeed. In the next line the file is the prefix.
    EXPECT_FALSE(fsops::has_content(temp / "big", bytes(big.substr(1))));
    EXPECT_FALSE(fsops::has_content(temp / "big", bytes(big + "y")));
    std::string last_byte_differs = big;
    last_byte_differs.back() = 'y';
    // The sizes agree at 200,000, so only a comparison that goes on to the last byte finds the
    // difference.
    EXPECT_FALSE(fsops::has_content(temp / "big", bytes(last_byte_differs)));
    EXPECT_TRUE(fsops::has_content(temp / "empty", bytes("")));
    EXPECT_FALSE(fsops::has_content(temp / "missing", bytes("")));
}

TEST(FsopsFaults, TheSeamForcesThePlatformsOwnErrors) {
    TempFolder temp;
    write_text(temp / "a.txt", "old");
    // The return type is written out because the branches give a Fault or nullopt, from which no
    // common type can be deduced.
    fsops::ScopedFaultHook hook([](const fsops::Call& call) -> std::optional<fsops::Fault> {
        switch (call.operation) {
            case fsops::Operation::Rename:
                return fsops::Fault::InUse;
            case fsops::Operation::RemoveFile:
                return fsops::Fault::PermissionDenied;
            case fsops::Operation::WriteFile:
                return fsops::Fault::DiskFull;
            default:
                return std::nullopt;
        }
    });

    const auto renamed = fsops::rename_replacing(temp / "a.txt", temp / "b.txt");
    EXPECT_EQ(renamed.error(), fsops::fault_error(fsops::Fault::InUse));
    EXPECT_EQ(renamed.error().kind(), SystemError::Kind::InUse);
    EXPECT_EQ(fsops::remove_file(temp / "a.txt").error().kind(), SystemError::Kind::PermissionDenied);
    EXPECT_EQ(fsops::remove_file(temp / "a.txt").error().display(), "Permission denied (os error 13)");

    // A full disk stops a write part-way: half the bytes are there and the call fails.
    const auto written =
        fsops::write_file(temp / "c.txt", std::string_view("12345678"), fsops::FileMode::Regular);
    EXPECT_EQ(written.error().kind(), SystemError::Kind::StorageFull);
    EXPECT_EQ(read_text(temp / "c.txt"), "1234");
    EXPECT_EQ(read_text(temp / "a.txt"), "old");
}

}  // namespace
}  // namespace kavrel::bundle
