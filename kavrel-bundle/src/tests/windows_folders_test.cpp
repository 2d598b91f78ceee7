#include "kavrel-bundle/src/system/windows_folders.hpp"

#include <gtest/gtest.h>

#include <map>

namespace kavrel::bundle {
namespace {

// An injected environment and known-folder table.
struct Sources {
    std::map<std::u16string, std::u16string, std::less<>> variables;
    std::map<KnownFolder, std::u16string> known = {
        {KnownFolder::LocalAppData, u"C:\\Users\\ann\\AppData\\Local"},
        {KnownFolder::RoamingAppData, u"C:\\Users\\ann\\AppData\\Roaming"},
        {KnownFolder::Desktop, u"C:\\Users\\ann\\Desktop"},
    };

    WindowsFolderSources get() const {
        return {[this](std::u16string_view name) -> std::optional<std::u16string> {
                    const auto found = variables.find(name);
                    if (found == variables.end()) {
                        return std::nullopt;
                    }
                    return found->second;
                },
                [this](KnownFolder folder) -> std::optional<std::u16string> {
                    const auto found = known.find(folder);
                    if (found == known.end()) {
                        return std::nullopt;
                    }
                    return found->second;
                }};
    }
};

TEST(WindowsFolders, JoinPutsOneBackslashBetween) {
    EXPECT_EQ(join_windows_path(u"C:\\Apps", u"Demo"), u"C:\\Apps\\Demo");
    EXPECT_EQ(join_windows_path(u"C:\\Apps\\", u"Demo"), u"C:\\Apps\\Demo");
    EXPECT_EQ(join_windows_path(u"C:/Apps/", u"Demo"), u"C:/Apps/Demo");
    EXPECT_EQ(join_windows_path(u"D:", u"x"), u"D:\\x");
}

TEST(WindowsFolders, AReportedFolderLosesItsTrailingSeparatorsButARootKeepsIt) {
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

TEST(WindowsFolders, EveryonesFoldersComeFromTheEnvironment) {
    Sources sources;
    sources.variables = {{u"ProgramW6432", u"C:\\Program Files"},
                         {u"ProgramFiles", u"C:\\Program Files (x86)"},
                         {u"ProgramData", u"C:\\ProgramData\\"},
                         {u"PUBLIC", u"C:\\Users\\Public"}};
    EXPECT_EQ(programs_folder(Scope::PerMachine, sources.get()), u"C:\\Program Files");
    EXPECT_EQ(start_menu_folder(Scope::PerMachine, sources.get()),
              u"C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs");
    EXPECT_EQ(desktop_folder(Scope::PerMachine, sources.get()), u"C:\\Users\\Public\\Desktop");

    // An empty "ProgramW6432" counts as missing.
    sources.variables[u"ProgramW6432"] = u"";
    EXPECT_EQ(programs_folder(Scope::PerMachine, sources.get()), u"C:\\Program Files (x86)");
    // A value is used as it is: not trimmed, not tested for being absolute.
    sources.variables[u"ProgramFiles"] = u" relative ";
    EXPECT_EQ(programs_folder(Scope::PerMachine, sources.get()), u" relative ");

    // No fallback to the known folders.
    sources.variables.clear();
    EXPECT_EQ(programs_folder(Scope::PerMachine, sources.get()), std::nullopt);
    EXPECT_EQ(start_menu_folder(Scope::PerMachine, sources.get()), std::nullopt);
    EXPECT_EQ(desktop_folder(Scope::PerMachine, sources.get()), std::nullopt);
    EXPECT_EQ(start_menu_folder(Scope::PerUser, sources.get()),
              u"C:\\Users\\ann\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs");
}

TEST(WindowsFolders, TheUsersFoldersComeFromKnownFolders) {
    Sources sources;
    sources.variables = {{u"ProgramW6432", u"C:\\Program Files"}, {u"ProgramData", u"C:\\ProgramData"}};
    EXPECT_EQ(programs_folder(Scope::PerUser, sources.get()), u"C:\\Users\\ann\\AppData\\Local\\Programs");
    EXPECT_EQ(start_menu_folder(Scope::PerUser, sources.get()),
              u"C:\\Users\\ann\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs");
    EXPECT_EQ(desktop_folder(Scope::PerUser, sources.get()), u"C:\\Users\\ann\\Desktop");
    EXPECT_EQ(app_data_folder(AppDataFolder::Local, sources.get()), u"C:\\Users\\ann\\AppData\\Local");
    EXPECT_EQ(app_data_folder(AppDataFolder::Roaming, sources.get()), u"C:\\Users\\ann\\AppData\\Roaming");

    // A known folder that can't be read gives nothing, never the environment's folder.
    sources.known.clear();
    EXPECT_EQ(programs_folder(Scope::PerUser, sources.get()), std::nullopt);
    EXPECT_EQ(start_menu_folder(Scope::PerUser, sources.get()), std::nullopt);
    EXPECT_EQ(desktop_folder(Scope::PerUser, sources.get()), std::nullopt);
    EXPECT_EQ(app_data_folder(AppDataFolder::Local, sources.get()), std::nullopt);
    EXPECT_EQ(programs_folder(Scope::PerMachine, sources.get()), u"C:\\Program Files");
}

}  // namespace
}  // namespace kavrel::bundle
