/*
 * Checks the path helpers and the choice of folder for each scope against an injected table, so no
 * real Windows folder is read. Sources holds the table and hands out a lookup over it, which the
 * folder functions call with the known folder they need. Erasing an entry from the table makes
 * that lookup fail, which shows whether a function falls back to another folder.
 */
#include "kavrel-bundle/src/system/windows_folders.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace kavrel::bundle {
namespace {

// An injected known-folder table.
struct Sources {
    std::map<KnownFolder, std::u16string> known = {
        {KnownFolder::LocalAppData, u"C:\\Users\\ann\\AppData\\Local"},
        {KnownFolder::RoamingAppData, u"C:\\Users\\ann\\AppData\\Roaming"},
        {KnownFolder::Desktop, u"C:\\Users\\ann\\Desktop"},
        {KnownFolder::ProgramFiles, u"C:\\Program Files"},
        {KnownFolder::CommonPrograms, u"C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs"},
        {KnownFolder::PublicDesktop, u"C:\\Users\\Public\\Desktop"},
    };

    // The lookup captures this and reads the live map: the Sources object must outlive the
    // returned value, and a later change to the map is seen by it.
    WindowsFolderSources get() const {
        return {[this](KnownFolder folder) -> std::optional<std::u16string> {
            const auto found = known.find(folder);
            if (found == known.end()) {
                return std::nullopt;
            }
            // The path is returned as a copy, so it stays valid after the entry is erased.
            return found->second;
        }};
    }
};

TEST(WindowsFolders, JoinPutsOneBackslashBetween) {
    EXPECT_EQ(join_windows_path(u"C:\\Apps", u"Demo"), u"C:\\Apps\\Demo");
    EXPECT_EQ(join_windows_path(u"C:\\Apps\\", u"Demo"), u"C:\\Apps\\Demo");
    // A forward slash counts as a separator too, so no backslash is added after it.
    EXPECT_EQ(join_windows_path(u"C:/Apps/", u"Demo"), u"C:/Apps/Demo");
    // Without the backslash, "D:x" would mean x in the current folder of drive D, not x at its
    // root.
    EXPECT_EQ(join_windows_path(u"D:", u"x"), u"D:\\x");
}

TEST(WindowsFolders, AReportedFolderLosesItsTrailingSeparatorsButARootKeepsIt) {
    // Several separators of either kind go at once, as in "SystemTemp\\/" with two backslashes and
    // a slash. "C:\" must keep its own, because "C:" alone names the drive's current folder. A
    // lone "\" stays and empty text stays empty.
    const std::pair<std::u16string_view, std::u16string_view> cases[] = {
        {u"C:\\Users\\me\\AppData\\Local\\Temp\\", u"C:\\Users\\me\\AppData\\Local\\Temp"},
        {u"C:\\Users\\me\\AppData\\Local\\Temp", u"C:\\Users\\me\\AppData\\Local\\Temp"},
        {u"C:\\Windows\\SystemTemp\\\\/", u"C:\\Windows\\SystemTemp"},
        {u"C:\\", u"C:\\"},
        {u"\\\\server\\share\\temp\\", u"\\\\server\\share\\temp"},
        {u"\\", u"\\"},
        {u"", u""},
    };
    for (const auto& [reported, folder] : cases) {
        EXPECT_EQ(without_trailing_separators(reported), folder);
    }
}

// Each folder is its scope's own known folder, with no fallback to another: a folder that can't be
// read gives nothing.
TEST(WindowsFolders, EveryFolderIsItsScopesKnownFolder) {
    // One folder function, the known folder it depends on, and the path it gives with the full
    // table.
    struct Row {
        const char* name;
        std::function<std::optional<std::u16string>(const WindowsFolderSources&)> folder;
        KnownFolder known;
        std::u16string_view expected;
    };
    const Row rows[] = {
        {"everyone's programs",
         [](const WindowsFolderSources& s) { return programs_folder(Scope::PerMachine, s); },
         KnownFolder::ProgramFiles, u"C:\\Program Files"},
        {"everyone's Start menu",
         [](const WindowsFolderSources& s) { return start_menu_folder(Scope::PerMachine, s); },
         KnownFolder::CommonPrograms, u"C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs"},
        {"the public desktop",
         [](const WindowsFolderSources& s) { return desktop_folder(Scope::PerMachine, s); },
         KnownFolder::PublicDesktop, u"C:\\Users\\Public\\Desktop"},
        {"the user's programs",
         [](const WindowsFolderSources& s) { return programs_folder(Scope::PerUser, s); },
         KnownFolder::LocalAppData, u"C:\\Users\\ann\\AppData\\Local\\Programs"},
        {"the user's Start menu",
         [](const WindowsFolderSources& s) { return start_menu_folder(Scope::PerUser, s); },
         KnownFolder::RoamingAppData,
         u"C:\\Users\\ann\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs"},
        {"the user's desktop",
         [](const WindowsFolderSources& s) { return desktop_folder(Scope::PerUser, s); },
         KnownFolder::Desktop, u"C:\\Users\\ann\\Desktop"},
        {"local data", [](const WindowsFolderSources& s) { return app_data_folder(AppDataFolder::Local, s); },
         KnownFolder::LocalAppData, u"C:\\Users\\ann\\AppData\\Local"},
        {"roaming data",
         [](const WindowsFolderSources& s) { return app_data_folder(AppDataFolder::Roaming, s); },
         KnownFolder::RoamingAppData, u"C:\\Users\\ann\\AppData\\Roaming"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh table for each row, so that an entry erased for one row is back for the next.
        Sources sources;
        EXPECT_EQ(row.folder(sources.get()), std::u16string(row.expected));
        // With only this row's entry gone the others still answer, so a fallback to any of them
        // would show up as a path here. For the user's programs, LocalAppData is erased, and the
        // result must be nothing rather than a bare "\Programs".
        sources.known.erase(row.known);
        EXPECT_EQ(row.folder(sources.get()), std::nullopt);
    }
}

}  // namespace
}  // namespace kavrel::bundle
