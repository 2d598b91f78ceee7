/*
 * Tests the font cache from folder choice to file handling. The folder tests feed
 * font_cache_folder a map in place of the environment, and one sets a real variable to cover the
 * process lookup. The slug and signature tests are tables of inputs with expected results. The
 * file tests write and read faces inside a temporary folder and then inspect the disk, since
 * leftovers and deletions matter as much as the return values.
 */
#include "vemo_ui/src/theme/fonts/font_cache.hpp"

#include <gtest/gtest.h>

#include <map>

#include "vemo_ui/src/theme/fonts/fonts.hpp"
#include "vemo_ui/src/theme/fonts/tests/font_test_support.hpp"

namespace vemo_ui::theme::fonts {
namespace {

using testing::fake_face;
using testing::read_file;
using testing::TemporaryFolder;
using testing::write_file;

#ifdef _WIN32
// On Windows a path is absolute only with a drive or similar root name, so "/" alone would make
// the lookup treat each value as unset.
const std::string kRoot = "C:\\";
#else
const std::string kRoot = "/";
#endif

std::filesystem::path absolute(std::string_view rest) {
    return std::filesystem::path(kRoot + std::string(rest));
}

TEST(FontCacheFolder, TakesTheFirstAbsoluteVariable) {
    struct Case {
        const char* what;
        std::map<std::string, std::string> environment;
        std::optional<std::filesystem::path> folder;
    };
    const Case cases[] = {
        {"LOCALAPPDATA first",
         {{"LOCALAPPDATA", kRoot + "local"}, {"XDG_CACHE_HOME", kRoot + "xdg"}},
         absolute("local") / "vemo-ui" / "fonts"},
        {"XDG_CACHE_HOME next",
         {{"XDG_CACHE_HOME", kRoot + "xdg"}, {"HOME", kRoot + "home"}},
         absolute("xdg") / "vemo-ui" / "fonts"},
        {"HOME with .cache last",
         {{"HOME", kRoot + "home"}},
         absolute("home") / ".cache" / "vemo-ui" / "fonts"},
        {"an empty value counts as unset",
         {{"LOCALAPPDATA", ""}, {"XDG_CACHE_HOME", ""}, {"HOME", kRoot + "home"}},
         absolute("home") / ".cache" / "vemo-ui" / "fonts"},
        {"a relative value counts as unset",
         {{"XDG_CACHE_HOME", "cache"}, {"HOME", kRoot + "home"}},
         absolute("home") / ".cache" / "vemo-ui" / "fonts"},
        {"nothing usable, no cache", {{"LOCALAPPDATA", "."}, {"HOME", ""}}, std::nullopt},
        {"nothing set, no cache", {}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // An empty string in the map comes back as an empty path, not as none, so the cases with
        // empty values reach the emptiness check in the code under test.
        const auto lookup = [&](std::string_view name) -> std::optional<std::filesystem::path> {
            const auto found = c.environment.find(std::string(name));
            if (found == c.environment.end()) {
                return std::nullopt;
            }
            return std::filesystem::path(found->second);
        };
        EXPECT_EQ(font_cache_folder(lookup), c.folder);
    }
}

TEST(FontCachePath, ReadsTheProcessEnvironment) {
    TemporaryFolder folder;
    // LOCALAPPDATA is the first variable consulted, so setting it decides the folder whatever else
    // the machine's environment holds.
    testing::ScopedEnvironment local("LOCALAPPDATA", folder.path().string());
    EXPECT_EQ(font_cache_path("Fira Code", 400), folder.path() / "vemo-ui" / "fonts" / "Fira-Code-400.ttf");
    EXPECT_EQ(font_cache_path("Noto Sans JP", 500),
              folder.path() / "vemo-ui" / "fonts" / "Noto-Sans-JP-500.ttf");
}

// This name and the next are four characters of three bytes each. Both reduce to the stem "----",
// so only the hash can tell them apart.
const std::string kFourCjk = "\xE6\xBA\x90\xE3\x83\x8E\xE8\xA7\x92\xE3\x82\xB4";
const std::string kOtherFourCjk = "\xE6\x80\x9D\xE6\xBA\x90\xE9\xBB\x91\xE4\xBD\x93";

bool is_hash(std::string_view text) {
    return text.size() == 8 && text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

// The table checks the stem exactly but the hash only by its shape, so it holds no hash values;
// the inequalities at the end check that the hash really separates names.
TEST(FontSlug, KeepsPlainNamesReadableAndTellsOthersApart) {
    struct Case {
        std::string family;
        std::string stem;
        bool hashed;  // "-" and eight hexadecimal digits follow the stem
    };
    // In the "Caf\xC3\xA9 Sans" case the two-byte character gives one "-" and the space another,
    // hence "Caf--Sans". The 100-letter name sits exactly on the limit and stays without a hash.
    const Case cases[] = {
        {"Noto Sans JP", "Noto-Sans-JP", false},
        {"Fira Code", "Fira-Code", false},
        {"Inter", "Inter", false},
        {"", "", false},
        {std::string(100, 'a'), std::string(100, 'a'), false},
        // Anything beyond letters, digits and spaces: one "-" a character, then the name's hash.
        {"Fira-Code", "Fira-Code", true},
        {"Fira.Code", "Fira-Code", true},
        {kFourCjk, "----", true},
        {"Caf\xC3\xA9 Sans", "Caf--Sans", true},
        // Longer than 100: cut so that the hash fits.
        {std::string(150, 'a'), std::string(91, 'a'), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.family);
        const std::string slug = font_slug(c.family);
        if (!c.hashed) {
            EXPECT_EQ(slug, c.stem);
            continue;
        }
        // Nine is the "-" plus eight hexadecimal digits; for the 150-letter name that makes 91 + 9
        // = 100. The size is asserted first because the substr calls below rely on it.
        ASSERT_EQ(slug.size(), c.stem.size() + 9);
        EXPECT_EQ(slug.substr(0, c.stem.size() + 1), c.stem + "-");
        EXPECT_TRUE(is_hash(slug.substr(c.stem.size() + 1))) << slug;
    }
    // Names that once shared a file no longer do.
    EXPECT_NE(font_slug(kFourCjk), font_slug(kOtherFourCjk));
    // Both names have the stem "Fira-Code" and both are hashed, so the hashes must differ. In the
    // next line "Fira Code" is plain and has no hash at all.
    EXPECT_NE(font_slug("Fira-Code"), font_slug("Fira.Code"));
    EXPECT_NE(font_slug("Fira-Code"), font_slug("Fira Code"));
    // The names differ only in their 151st character, far past the cut at 91, so this holds only
    // if the hash is taken over the whole name.
    EXPECT_NE(font_slug(std::string(150, 'a') + "x"), font_slug(std::string(150, 'a') + "y"));
}

TEST(FontFileName, IsTheSlugAndTheWeight) {
    EXPECT_EQ(font_file_name("Fira Code", 400), "Fira-Code-400.ttf");
    EXPECT_EQ(font_file_name("Noto Sans JP", 500), "Noto-Sans-JP-500.ttf");
}

// The span borrows the string's memory. A temporary passed here lives until the end of the full
// expression, which is long enough for the calls in these tests but not for keeping the span in a
// variable.
std::span<const std::uint8_t> bytes_of(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(FontSignature, KnowsTheFontFormats) {
    for (const std::string& tag :
         {std::string("\x00\x01\x00\x00", 4), std::string("OTTO"), std::string("true"), std::string("ttcf"),
          std::string("wOFF"), std::string("wOF2")}) {
        SCOPED_TRACE(tag);
        // The added "rest" shows that only the first four bytes decide.
        EXPECT_TRUE(has_font_signature(bytes_of(tag + "rest")));
    }
    // The empty, "OTT" and three-byte inputs are too short to hold a tag, and the last of them is
    // a cut-off TrueType one; the HTML text is long enough but matches no tag.
    for (const std::string& text : {std::string(), std::string("OTT"), std::string("<!DOCTYPE html>"),
                                    std::string("\x00\x01\x00", 3)}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(has_font_signature(bytes_of(text)));
    }
}

TEST(CachedFace, IsWrittenWholeThroughASiblingAndReplacesTheOldOne) {
    TemporaryFolder temp;
    const auto path = temp.path() / "vemo-ui" / "fonts" / "Fira-Code-400.ttf";
    const std::string first = fake_face("first");
    ASSERT_TRUE(write_cached_face(path, bytes_of(first)));
    EXPECT_EQ(read_file(path), first);
    const std::string second = fake_face("second, longer");
    ASSERT_TRUE(write_cached_face(path, bytes_of(second)));
    EXPECT_EQ(read_file(path), second);
    // Nothing but the face is left in the folder.
    std::vector<std::filesystem::path> entries(std::filesystem::directory_iterator(path.parent_path()), {});
    // A sibling left behind by either write would appear here as a second entry.
    EXPECT_EQ(entries, std::vector{path});
    const auto read = read_cached_face(path);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(std::string(read->begin(), read->end()), second);
}

TEST(CachedFace, AWriteThatCannotHappenLeavesNothing) {
    TemporaryFolder temp;
    write_file(temp.path() / "file", "not a folder");
    // The parent of the target is a regular file, so creating the folders fails before any sibling
    // is opened.
    EXPECT_FALSE(write_cached_face(temp.path() / "file" / "Inter-400.ttf", bytes_of(fake_face("x"))));
    // The target is a folder: the rename fails and the sibling goes.
    std::filesystem::create_directories(temp.path() / "fonts" / "Inter-400.ttf");
    EXPECT_FALSE(write_cached_face(temp.path() / "fonts" / "Inter-400.ttf", bytes_of(fake_face("x"))));
    std::vector<std::filesystem::path> entries(std::filesystem::directory_iterator(temp.path() / "fonts"),
                                               {});
    // The one entry is the Inter-400.ttf folder itself; a leftover sibling would make it two.
    EXPECT_EQ(entries.size(), 1u);
}

TEST(CachedFace, AFileThatIsNoFontIsDeleted) {
    TemporaryFolder temp;
    const auto torn = temp.path() / "torn.ttf";
    // Two bytes are fewer than a signature needs, so this file is refused by length, while
    // "<html>" below is long enough and is refused by the tag comparison.
    write_file(torn, std::string("\x00\x01", 2));
    EXPECT_EQ(read_cached_face(torn), std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(torn));
    const auto page = temp.path() / "page.ttf";
    write_file(page, "<html>");
    EXPECT_EQ(read_cached_face(page), std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(page));
    // With no file there, the read stops at the regular-file check and has nothing to delete.
    EXPECT_EQ(read_cached_face(temp.path() / "missing.ttf"), std::nullopt);
}

}  // namespace
}  // namespace vemo_ui::theme::fonts
