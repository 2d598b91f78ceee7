/*
 * Pins down how archive paths are matched the way Windows matches names: first whether two
 * spellings give one key, then whether a list of paths holds a clash under that matching. The
 * second test leans on the rules of the first, since many of its clashing paths differ in letter
 * case or separator. Both run a table of cases and put the current case in the failure trace.
 */
#include "kavrel-bundle/src/format/app_paths.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kavrel-bundle/src/core/windows_names.hpp"

namespace kavrel::bundle {
namespace {

TEST(WindowsNameKey, ComparesAsWindowsDoesOnEveryBuild) {
    struct Case {
        std::string_view a, b;
        bool same;
    };
    const Case cases[] = {
        {"bin/Notes.EXE", "bin/Notes.exe", true},
        {"A.txt", "a.txt", true},
        {"a\\b.txt", "A/B.TXT", true},
        {"Ärger.txt", "ärger.txt", true},  // Latin-1
        {"ΣΟΦΙΑ", "σοφια", true},          // Greek
        {"Файл", "файл", true},            // Cyrillic
        {"ｆｕｌｌ", "ＦＵＬＬ", true},    // full-width forms
        {"straße", "STRASSE", false},      // one unit never becomes two
        {"a.txt", "a.txt ", false},
        {"a/b", "ab", false},
        {"\xF0\x90\x90\xA8", "\xF0\x90\x90\x80", false},  // beyond the plane: compared as they are
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + std::string(c.b));
        // Compares the verdict, not the key text, so a row marked false fails when the keys come
        // out equal just as a row marked true fails when they differ.
        EXPECT_EQ(windows_path_key(c.a) == windows_path_key(c.b), c.same);
    }
    // The key's own form: upper case, "/" for both separators, and a run of separators folded into
    // one.
    EXPECT_EQ(windows_path_key("a//b\\c"), "A/B/C");
}

TEST(AppPathConflict, FindsWhatWindowsCantHoldAsListed) {
    using Kind = AppPathConflict::Kind;
    struct Case {
        const char* what;
        std::vector<std::string_view> paths;
        // Empty means no conflict. In a file-and-folder clash the file comes first whichever was
        // listed first: "data/x/y", "DATA/X" gives "DATA/X", then "data/x/y".
        std::optional<AppPathConflict> conflict;
    };
    const Case cases[] = {
        {"distinct names", {"App.exe", "lib/a.dll", "lib/b.dll", "Uninstall.exe.txt", "kavrel/files"}, {}},
        {"names equal but for case",
         {"A.txt", "b", "a.txt"},
         AppPathConflict{Kind::SameName, "A.txt", "a.txt"}},
        {"one path repeated, in both separators", {"x/y", "x\\y", "x/y"}, {}},
        {"folders equal but for case", {"Lib/a", "lib/A"}, AppPathConflict{Kind::SameName, "Lib/a", "lib/A"}},
        {"repeated, then in another case",
         {"a\\b.txt", "a/b.txt", "A/b.txt"},
         AppPathConflict{Kind::SameName, "a\\b.txt", "A/b.txt"}},
        {"a file, then a folder of its name",
         {"Data", "data/x"},
         AppPathConflict{Kind::FileAndFolder, "Data", "data/x"}},
        {"a folder, then a file of its name",
         {"data/x/y", "DATA/X"},
         AppPathConflict{Kind::FileAndFolder, "DATA/X", "data/x/y"}},
        {"the uninstaller's name",
         {"App.exe", "uninstall.EXE"},
         AppPathConflict{Kind::Reserved, "uninstall.EXE", ""}},
        {"the list's folder", {".Kavrel/files"}, AppPathConflict{Kind::Reserved, ".Kavrel/files", ""}},
        {"a file named as the list's folder", {".kavrel"}, AppPathConflict{Kind::Reserved, ".kavrel", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(find_app_path_conflict(c.paths), c.conflict);
    }
    // Deeper down, the uninstaller's name is the app's own.
    const std::vector<std::string_view> nested = {"tools/Uninstall.exe", "x/.kavrel/files"};
    EXPECT_EQ(find_app_path_conflict(nested), std::nullopt);
}

}  // namespace
}  // namespace kavrel::bundle
