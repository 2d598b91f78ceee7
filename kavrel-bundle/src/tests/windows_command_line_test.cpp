#include "kavrel-bundle/src/system/windows_command_line.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kavrel::bundle {
namespace {

TEST(WindowsCommandLine, QuotesEveryArgumentAndKeepsBackslashesMeaningful) {
    struct Case {
        const char* argument;
        const char* quoted;
    };
    const Case cases[] = {
        {"", R"("")"},
        {"install", R"("install")"},
        {R"(C:\Apps\My App)", R"("C:\Apps\My App")"},
        {R"(C:\Apps\)", R"("C:\Apps\\")"},               // a trailing backslash is doubled
        {R"(C:\\)", R"("C:\\\\")"},                      // two trailing: four
        {R"(a"b)", R"("a\"b")"},                         // a bare quote: one backslash
        {R"(a\\"b)", R"("a\\\\\"b")"},                   // two backslashes before a quote: five
        {R"(\")", R"("\\\"")"},                          // one before a quote: three
        {R"(a\b\c)", R"("a\b\c")"},                      // backslashes elsewhere unchanged
        {"it's \xe2\x80\x99", "\"it's \xe2\x80\x99\""},  // other characters as they are
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argument);
        std::string line;
        append_quoted_argument(line, c.argument);
        EXPECT_EQ(line, c.quoted);
    }
}

TEST(WindowsCommandLine, JoinsQuotedArgumentsWithSingleSpaces) {
    EXPECT_EQ(windows_command_line({}), "");
    const std::vector<std::string> arguments = {"--elevated", "install",
                                                "--dir",      R"(C:\Apps\My App)",
                                                "--report",   R"(C:\Temp\kavrel-report-1-2.txt)"};
    EXPECT_EQ(
        windows_command_line(arguments),
        R"("--elevated" "install" "--dir" "C:\Apps\My App" "--report" "C:\Temp\kavrel-report-1-2.txt")");
}

}  // namespace
}  // namespace kavrel::bundle
