/*
 * Runs the packer end to end on small inputs in a temporary folder and reads the result back with
 * the bundle reader, so the two are checked against each other. The fixture writes the inputs and
 * points options_ at them; a test then changes files or options, calls pack() and looks at the
 * output, the warnings or the error text. Refusals are checked for what they leave on disk as well
 * as for their message. One test stands apart from the fixture and compares the packer's accent
 * names with the theme's palettes.
 */
#include "tools/kavrel-pack/pack.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>

#include "kavrel-bundle/src/format/archive.hpp"
#include "vemo_ui/src/theme/design/palette.hpp"

namespace kavrel::pack {
namespace {

namespace fs = std::filesystem;

// Replaces whatever the file held. Binary mode keeps "\n" one byte on Windows too, so sizes and
// contents are as written here, and the temporary stream closes at the end of its statement,
// before pack() can read the file.
void write_text(const fs::path& path, std::string_view text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// The stream-buffer iterators take every byte, white space included. A file that can't be opened
// reads as empty.
bundle::Bytes read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The members are public because the refusal cases change the fixture through a PackTest&, which a
// test class derived from it couldn't do with protected ones.
class PackTest : public testing::Test {
public:
    void SetUp() override {
        // A folder named after the running test keeps the tests' files apart under the shared
        // temporary folder.
        root_ = fs::path(testing::TempDir()) /
                ("kavrel-pack-" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        // A run that was cut short may have left files here, and they would be packed or taken for
        // output.
        fs::remove_all(root_);
        // Seven bytes: the offset at which the read-back test expects the bundle to start.
        write_text(root_ / "program", "PROGRAM");
        write_text(root_ / "app/App.exe", "exe bytes");
        write_text(root_ / "app/lib/data.bin", std::string(5000, 'z'));
        // The upper-case extension is deliberate: the hero must be taken for a JPEG whatever its
        // letter case.
        write_text(root_ / "hero.JPG", "jpeg bytes");
        // The exe is named relative to the app folder, not to the manifest.
        write_text(root_ / "kavrel.toml", "id = \"app\"\nname = \"App\"\nversion = \"1.0\"\nexe = \"App.exe\"\n");
        options_.program = root_ / "program";
        options_.app_folder = root_ / "app";
        options_.manifest = root_ / "kavrel.toml";
        options_.output = root_ / "out.exe";
    }
    void TearDown() override { fs::remove_all(root_); }

    // Nothing but the inputs: no output, no temporary file.
    void expect_no_output() const {
        EXPECT_FALSE(fs::exists(options_.output));
        // Looks at the top level only, which is the folder the output would be written to.
        for (const auto& entry : fs::directory_iterator(root_)) {
            EXPECT_EQ(entry.path().filename().string().find("tmp"), std::string::npos) << entry.path();
        }
    }

    fs::path root_;
    PackOptions options_;
};

TEST_F(PackTest, CompressedAndStoredBundlesReadBack) {
    options_.hero = root_ / "hero.JPG";
    // No level means stored, not compressed. The second and third rounds also pack over the output
    // of the one before.
    for (const std::optional<int> level : {std::optional<int>(19), std::optional<int>(), std::optional<int>(1)}) {
        options_.level = level;
        ASSERT_TRUE(pack(options_).has_value());
        const bundle::Bytes file = read_bytes(options_.output);
        const auto trailer = bundle::find_trailer(file);
        // The result is nested, so both layers must hold a value before the trailer is read; the
        // bundle below is checked the same way.
        ASSERT_TRUE(trailer.has_value() && trailer->has_value());
        EXPECT_EQ((*trailer)->start, 7u);  // the program bytes come first, unchanged
        EXPECT_EQ((*trailer)->flags, level ? bundle::kFlagCompressed : 0);
        const auto read = bundle::read_bundle(file);
        ASSERT_TRUE(read.has_value() && read->has_value());
        const bundle::Bundle& b = **read;
        EXPECT_EQ(b.manifest.id, "app");
        // The manifest is parsed into its own member and isn't counted among the files. Their
        // paths are relative to the app folder, with forward slashes.
        ASSERT_EQ(b.files.size(), 2u);
        EXPECT_EQ(b.files[0].path, "App.exe");
        EXPECT_EQ(b.files[1].path, "lib/data.bin");
        EXPECT_EQ(b.files[1].data.size(), 5000u);
        EXPECT_TRUE(b.hero_is_jpeg);
        EXPECT_FALSE(b.icon.has_value());
    }
    // Reads the output of the last round, the one compressed at level 1.
    const auto listing = list(options_.output);
    ASSERT_TRUE(listing.has_value());
    // The listing puts "app/" before the app's files, which the paths in the bundle don't have,
    // and gives the size before compression.
    EXPECT_NE(listing->find("app/lib/data.bin 5000\n"), std::string::npos) << *listing;
    // The manifest's entry counts toward the bundle's limit, so it is listed too.
    const auto manifest_size = fs::file_size(options_.manifest);
    // The line break on each side makes this match a whole line rather than the end of a longer
    // path.
    EXPECT_NE(listing->find("\nkavrel.toml " + std::to_string(manifest_size) + "\n"), std::string::npos)
        << *listing;
}

TEST_F(PackTest, TakesTheProgramsNameAsWindowsComparesIt) {
    // The program named in another letter case than its file, as the guide's own example does.
    write_text(root_ / "app/bin/Notes.exe", "MZ");
    write_text(root_ / "kavrel.toml", "id = \"app\"\nname = \"App\"\nversion = \"1.0\"\nexe = \"BIN/notes.EXE\"\n");
    const auto packed = pack(options_);
    ASSERT_TRUE(packed.has_value()) << packed.error();
    const auto read = bundle::read_bundle(read_bytes(options_.output));
    ASSERT_TRUE(read.has_value() && read->has_value());
    // The manifest keeps its own spelling; it isn't rewritten to match the file's.
    EXPECT_EQ((*read)->manifest.exe, "BIN/notes.EXE");
}

TEST_F(PackTest, WarnsOfAnAccentThatNamesNoPaletteAndPacksAllTheSame) {
    struct Case {
        std::string_view accent;
        bool warns;
    };
    // Palette names match by exact letter case, so "cyan" passes and "Cyan" warns. An accent that
    // is present but empty warns too.
    const Case cases[] = {{"cyan", false}, {"rose", false}, {"magenta", true}, {"Cyan", true}, {"", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.accent);
        write_text(root_ / "kavrel.toml", "id = \"app\"\nname = \"App\"\nversion = \"1.0\"\nexe = \"App.exe\"\n"
                                          "accent = \"" + std::string(c.accent) + "\"\n");
        // Without this, the output of the round before would satisfy the check that a file was
        // written.
        fs::remove(options_.output);
        const auto packed = pack(options_);
        ASSERT_TRUE(packed.has_value()) << packed.error();
        EXPECT_TRUE(fs::exists(options_.output));
        if (!c.warns) {
            EXPECT_TRUE(packed->warnings.empty());
            continue;
        }
        ASSERT_EQ(packed->warnings.size(), 1u);
        const std::string& warning = packed->warnings[0];
        // Checks the start of the palette list here and its end below, so a palette added in the
        // middle doesn't break the test.
        EXPECT_NE(warning.find("accent \"" + std::string(c.accent) + "\" names no palette, so the window keeps "
                               "its default theme (a green primary colour and 0.25 rem corners); the palettes "
                               "are red, orange, amber,"),
                  std::string::npos)
            << warning;
        EXPECT_NE(warning.find(", mist, olive"), std::string::npos) << warning;
        EXPECT_EQ(warning.find('\n'), std::string::npos);
    }
}

// The packer's list is the window's: every name it accepts gives the window a palette.
TEST(AccentPaletteNames, AreTheThemesPalettes) {
    const auto theirs = vemo_ui::theme::palette_names();
    const auto ours = accent_palette_names();
    // Stops the test on a difference in length, as the loop indexes both lists by the same i. The
    // order has to agree as well.
    ASSERT_EQ(ours.size(), theirs.size());
    for (std::size_t i = 0; i < ours.size(); ++i) {
        EXPECT_EQ(ours[i], theirs[i]);
        EXPECT_TRUE(vemo_ui::theme::palette_by_name(ours[i]).has_value()) << ours[i];
    }
}

TEST_F(PackTest, RefusesBadInputWithoutWritingAnything) {
    struct Case {
        const char* what;
        // Spoils the fixture's input, by changing a file or an option, just before pack() runs.
        std::function<void(PackTest&)> arrange;
        const char* error_part;
    };
    const Case cases[] = {
        {"invalid manifest",
         [](PackTest& t) { write_text(t.root_ / "kavrel.toml", "id = \"app\"\n"); },
         "the manifest is invalid: missing field `name`"},
        {"program not among the app files",
         [](PackTest& t) { fs::remove(t.root_ / "app/App.exe"); },
         "the app's program App.exe is not in"},
#ifndef _WIN32
        // Neither can be made on Windows: a colon names a stream there, and links need privileges.
        {"a name Windows can't hold", [](PackTest& t) { write_text(t.root_ / "app/a:b.txt", "x"); }, "a:b.txt"},
        {"a link among the files",
         [](PackTest& t) { fs::create_symlink("App.exe", t.root_ / "app/link.exe"); },
         "only regular files can be packed"},
        // Nor these: names compare without letter case there, and "\\" separates them.
        {"two names Windows takes for one",
         [](PackTest& t) {
             // The error names README.TXT first although it is written second: in byte order "E"
             // comes before "e".
             write_text(t.root_ / "app/lib/Readme.txt", "first");
             write_text(t.root_ / "app/lib/README.TXT", "second");
         },
         "lib/README.TXT and lib/Readme.txt are one name on Windows"},
        {"a file and a folder Windows takes for one name",
         [](PackTest& t) {
             // Here no two whole paths are alike: the file Data clashes with the folder part of
             // data/x.bin.
             write_text(t.root_ / "app/Data", "file");
             write_text(t.root_ / "app/data/x.bin", "in a folder");
         },
         "Data and data/x.bin can't both be installed"},
        {"a backslash in a name", [](PackTest& t) { write_text(t.root_ / "app/a\\b.txt", "x"); },
         "a\\b.txt can't be installed: Windows can't hold a \\ in a name"},
#endif
        {"the uninstaller's name",
         [](PackTest& t) { write_text(t.root_ / "app/uninstall.EXE", "MZ"); },
         "uninstall.EXE can't be installed: Uninstall.exe and the folder .kavrel are the installer's own"},
        {"the installed-file list's folder",
         [](PackTest& t) { write_text(t.root_ / "app/.kavrel/files", "App.exe"); },
         ".kavrel/files can't be installed"},
        {"a manifest that isn't UTF-8",
         [](PackTest& t) { write_text(t.root_ / "kavrel.toml", std::string_view("\xFF\xFEi\0d\0", 6)); },
         "the manifest is invalid: it isn't UTF-8 text; save it as UTF-8"},
        {"a manifest in Latin-1",
         [](PackTest& t) {
             // In UTF-8 the byte E9 opens a three-byte sequence, but a quote follows it, so the
             // text can't be decoded.
             write_text(t.root_ / "kavrel.toml",
                        "id = \"app\"\nname = \"Caf\xE9\"\nversion = \"1.0\"\nexe = \"App.exe\"\n");
         },
         "the manifest is invalid: it isn't UTF-8 text"},
        {"a manifest over 1 MiB",
         [](PackTest& t) {
             // The TOML is valid and the padding is a comment, so only the size can be refused:
             // 1,048,576 bytes of "x" plus the lines before them.
             write_text(t.root_ / "kavrel.toml", "id = \"app\"\nname = \"App\"\nversion = \"1.0\"\nexe = "
                                                 "\"App.exe\"\n# " + std::string(1 << 20, 'x') + "\n");
         },
         "the manifest is invalid: the manifest is larger than 1 MiB"},
        {"an app folder that is a file",
         [](PackTest& t) { t.options_.app_folder = t.root_ / "program"; }, "program is not a folder"},
        {"hero of another format",
         [](PackTest& t) {
             // The file exists, so the refusal is about its extension and not about a failed read.
             write_text(t.root_ / "hero.gif", "GIF");
             t.options_.hero = t.root_ / "hero.gif";
         },
         "must be a .png or a .jpg"},
        {"missing program", [](PackTest& t) { t.options_.program = t.root_ / "nope"; }, "can't be read"},
#ifndef _WIN32
        // The reader's entry limit, passed with the manifest: the fixture's two files and 19,998
        // more. (Making 20,000 files takes minutes under Wine; the check is the same code there.)
        {"more entries than a bundle holds",
         [](PackTest& t) {
             for (int i = 0; i < 19'998; ++i) {
                 // Creates an empty file; the limit is on the number of entries, not on their
                 // size.
                 std::ofstream(t.root_ / "app" / ("f" + std::to_string(i)));
             }
         },
         "holds 20000 files; a bundle holds at most 20000 entries"},
#endif
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The framework calls SetUp() once for the whole test, so each round rebuilds the files
        // and the paths itself before it arranges its case.
        TearDown();
        SetUp();
        c.arrange(*this);
        const auto packed = pack(options_);
        ASSERT_FALSE(packed.has_value());
        EXPECT_NE(packed.error().find(c.error_part), std::string::npos) << packed.error();
        // An error has to fit on one line, whatever names it quotes.
        EXPECT_EQ(packed.error().find('\n'), std::string::npos);
        expect_no_output();
    }
}

TEST_F(PackTest, AFailedPackLeavesAnEarlierOutputInPlace) {
    ASSERT_TRUE(pack(options_).has_value());
    const bundle::Bytes before = read_bytes(options_.output);
    // The manifest still names App.exe, so the second pack must fail.
    fs::remove(root_ / "app/App.exe");
    ASSERT_FALSE(pack(options_).has_value());
    // Compares the contents, as a file that was truncated or partly rewritten would still exist.
    EXPECT_EQ(read_bytes(options_.output), before);
}

}  // namespace
}  // namespace kavrel::pack
