#include <gtest/gtest.h>

#include "kavrel-bundle/src/core/paths.hpp"
#include "src/setup/setup.hpp"

namespace kavrel::setup {
namespace {

using bundle::path_from_utf8;

TEST(ChosenFolder, TheAppsNameIsAppendedUnlessTheLastPartIsIt) {
    struct Case {
        const char* picked;
        const char* app_name;
        const char* folder;
    };
    const Case cases[] = {
        {"/home/ada/Apps", "Notes", "/home/ada/Apps/Notes"},
        {"/home/ada/Apps/Notes", "Notes", "/home/ada/Apps/Notes"},   // already named after the app
        {"/home/ada/Apps/Notes/", "Notes", "/home/ada/Apps/Notes"},  // a trailing separator doesn't count
        {"/home/ada/Apps/Notes//", "Notes", "/home/ada/Apps/Notes"},
        {"/home/ada/Apps/", "Notes", "/home/ada/Apps/Notes"},
        {"/home/ada/Apps/notes", "Notes", "/home/ada/Apps/notes/Notes"},  // letter case counts
        {"/home/ada/Apps/NOTES", "Notes", "/home/ada/Apps/NOTES/Notes"},
        {"/home/ada/Apps/Notes Old", "Notes", "/home/ada/Apps/Notes Old/Notes"},
        {"/", "Notes", "/Notes"},                         // the root
        {"/home/ada/..", "Notes", "/home/ada/../Notes"},  // ".." is no name
        {"/Programme/Caf\u00e9 Noir", "Caf\u00e9 Noir", "/Programme/Caf\u00e9 Noir"},
        {"/Programme/Cafe\u0301 Noir", "Caf\u00e9 Noir",
         "/Programme/Cafe\u0301 Noir/Caf\u00e9 Noir"},  // bytes
#ifdef _WIN32
        {"C:\\", "Notes", "C:\\Notes"},
        {"C:", "Notes", "C:\\Notes"},  // never the drive-relative "C:Notes"
        {"D:\\Apps\\Notes\\", "Notes", "D:\\Apps\\Notes"},
        {"D:/Apps/Notes/", "Notes", "D:/Apps/Notes"},
        {"D:\\Apps\\notes", "Notes", "D:\\Apps\\notes\\Notes"},
        {"\\\\server\\share\\", "Notes", "\\\\server\\share\\Notes"},
#endif
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picked);
        // Compared part by part, so a row holds on both systems whatever separator joins the name.
        EXPECT_EQ(chosen_folder(path_from_utf8(c.picked), c.app_name), path_from_utf8(c.folder));
    }
}

}  // namespace
}  // namespace kavrel::setup
