#include "src/elevate/elevated_request.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kavrel {
namespace {

// Absolute paths as this platform's command line gives them.
#ifdef _WIN32
const std::string kDir = R"(C:\Apps\Notes)";
const std::string kReport = R"(C:\Temp\kavrel-report-1-2.txt)";
#else
const std::string kDir = "/apps/Notes";
const std::string kReport = "/tmp/kavrel-report-1-2.txt";
#endif

using Install = ElevatedRequest::Install;
using Uninstall = ElevatedRequest::Uninstall;

TEST(ParseElevatedArgs, RecognisesOnlyTheCompleteGrammar) {
    struct Case {
        const char* what;
        std::vector<std::string> arguments;
        std::optional<ElevatedArguments> expected;
    };
    const Case cases[] = {
        {"the runner's install request",
         {"--elevated", "install", "--dir", kDir, "--report", kReport},
         ElevatedArguments{Install{.folder = kDir}, kReport}},
        {"every install flag",
         {"--elevated", "install", "--dir", kDir, "--no-start-menu", "--desktop", "--update", "--report",
          kReport},
         ElevatedArguments{Install{.folder = kDir, .start_menu = false, .desktop = true, .update = true},
                           kReport}},
        {"an uninstall",
         {"--elevated", "uninstall", "--dir", kDir, "--report", kReport},
         ElevatedArguments{Uninstall{kDir}, kReport}},
        {"flags before --elevated don't count",
         {"--desktop", "--no-start-menu", "--elevated", "install", "--report", kReport, "--dir", kDir},
         ElevatedArguments{Install{.folder = kDir}, kReport}},
        {"only the first --dir counts",
         {"--elevated", "install", "--dir", kDir, "--dir", kDir + "2", "--report", kReport},
         ElevatedArguments{Install{.folder = kDir}, kReport}},
        {"arguments before --elevated are ignored",
         {"install", "--elevated", "uninstall", "--dir", kDir, "--report", kReport},
         ElevatedArguments{Uninstall{kDir}, kReport}},
        {"no --elevated", {"install", "--dir", kDir, "--report", kReport}, std::nullopt},
        {"--elevated last", {"--dir", kDir, "--report", kReport, "--elevated"}, std::nullopt},
        {"a word other than install or uninstall",
         {"--elevated", "--dir", kDir, "install", "--report", kReport},
         std::nullopt},
        {"the word in another case",
         {"--elevated", "Install", "--dir", kDir, "--report", kReport},
         std::nullopt},
        {"no --dir", {"--elevated", "install", "--report", kReport}, std::nullopt},
        {"--dir without a value", {"--elevated", "install", "--report", kReport, "--dir"}, std::nullopt},
        {"a relative folder", {"--elevated", "install", "--dir", "Notes", "--report", kReport}, std::nullopt},
        {"a bare report name",
         {"--elevated", "install", "--dir", kDir, "--report", "kavrel-report-1-2.txt"},
         std::nullopt},
        {"no --report", {"--elevated", "install", "--dir", kDir}, std::nullopt},
        {"--dir only before --elevated",
         {"--dir", kDir, "--elevated", "install", "--report", kReport},
         std::nullopt},
        {"an option split at =",
         {"--elevated", "install", "--dir=" + kDir, "--report", kReport},
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(parse_elevated_args(c.arguments), c.expected);
    }
}

TEST(ParseElevatedArgs, WindowsAbsolutePaths) {
    struct Case {
        const char* text;
        bool absolute;
    };
    const Case cases[] = {
        {R"(C:\Apps)", true},     {"c:/Apps", true},       {R"(C:\)", true}, {R"(\\server\share\Apps)", true},
        {R"(\\?\C:\Apps)", true}, {R"(\\.\pipe\x)", true}, {"C:", false},  // the current folder of drive C
        {"C:Apps", false},                                                 // relative to it
        {R"(\Apps)", false},                                               // relative to the current drive
        {R"(\\)", false},         {"Apps", false},         {"", false},      {"1:\\Apps", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(is_windows_absolute_path(c.text), c.absolute);
    }
}

}  // namespace
}  // namespace kavrel
