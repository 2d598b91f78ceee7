// Leftover siblings on Windows, where the folder listing that finds them is the Win32 one and a
// name matches another in any letter case, as NTFS matches it.

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>

#include "kavrel-bundle/src/engine/file_list.hpp"
#include "kavrel-bundle/src/engine/file_replacement.hpp"
#include "kavrel-bundle/src/tests/win32_fixture.hpp"

namespace kavrel::bundle {
namespace {

using testing::exists_here;
using testing::TempFolder;
using testing::write_text;
namespace fs = std::filesystem;

TEST(RemoveLeftoversWin32, DeletesTheSiblingsInAnyLetterCaseAndNothingElse) {
    TempFolder temp;
    // The third entry's folder is never created, so the sweep must also get past a listed folder
    // that isn't there.
    write_text(file_list_path(temp.path()), "App.exe\nlib\\Core.dll\nmissing\\x.dll");
    write_text(temp / L"app.EXE.kavrel-old", "x");
    write_text(temp / L"lib\\core.dll.KAVREL-NEW", "x");
    write_text(temp / L"lib\\core.dll", "installed");
    // The suffix alone doesn't make a leftover: other.dll isn't in the list, so this file has to
    // survive.
    write_text(temp / L"lib\\other.dll.kavrel-old", "not a listed file's");
    // Uninstall.exe isn't in the list either, yet its sibling must go like those of listed files.
    write_text(temp / L"Uninstall.exe.kavrel-new", "x");

    remove_leftovers(temp.path());
    EXPECT_FALSE(exists_here(temp / L"App.exe.kavrel-old"));
    EXPECT_FALSE(exists_here(temp / L"lib\\Core.dll.kavrel-new"));
    EXPECT_FALSE(exists_here(temp / L"Uninstall.exe.kavrel-new"));
    EXPECT_TRUE(exists_here(temp / L"lib\\core.dll"));
    EXPECT_TRUE(exists_here(temp / L"lib\\other.dll.kavrel-old"));
}

TEST(ListDirectoryWin32, NamesEachEntryOnceInUtf8) {
    TempFolder temp;
    write_text(temp / L"a.txt", "x");
    write_text(temp / L"sub\\b.txt", "x");
    write_text(temp / fs::path(u8"日本.txt"), "x");
    auto names = fsops::list_directory(temp.path());
    ASSERT_TRUE(names);
    // The order of a listing isn't relied on. Strings compare as unsigned bytes, so the Japanese
    // name, whose first byte is 0xE6, sorts after "sub".
    std::sort(names->begin(), names->end());
    EXPECT_EQ(*names,
              (std::vector<std::string>{"a.txt", "sub", reinterpret_cast<const char*>(u8"日本.txt")}));
    // A folder that doesn't exist gives an error of its own kind, not an empty list.
    EXPECT_EQ(fsops::list_directory(temp / L"missing").error().kind(), SystemError::Kind::NotFound);
}

}  // namespace
}  // namespace kavrel::bundle
