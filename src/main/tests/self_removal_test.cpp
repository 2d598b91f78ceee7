#include "src/main/self_removal.hpp"

#include <gtest/gtest.h>

#include "src/tests/scratch_folder.hpp"

namespace kavrel {
namespace {

using testing::ScratchFolder;

TEST(PowerShellRemovalScript, DoublesEverySingleQuoteCharacter) {
    struct Case {
        const char* path;
        const char* quoted;
    };
    const Case cases[] = {
        {R"(C:\Temp\kavrel-uninstall-12.exe)", R"(C:\Temp\kavrel-uninstall-12.exe)"},
        {R"(C:\Users\O'Neil\x.exe)", R"(C:\Users\O''Neil\x.exe)"},
        {"''", "''''"},
        {"a\xE2\x80\x98"
         "b",
         "a\xE2\x80\x98\xE2\x80\x98"
         "b"},  // U+2018
        {"a\xE2\x80\x99"
         "b",
         "a\xE2\x80\x99\xE2\x80\x99"
         "b"},  // U+2019
        {"a\xE2\x80\x9A"
         "b",
         "a\xE2\x80\x9A\xE2\x80\x9A"
         "b"},  // U+201A
        {"a\xE2\x80\x9B"
         "b",
         "a\xE2\x80\x9B\xE2\x80\x9B"
         "b"},  // U+201B
        {"a\xE2\x80\x9C"
         "b",
         "a\xE2\x80\x9C"
         "b"},                             // U+201C is a double quote: unchanged
        {"$(rm x); `x`", "$(rm x); `x`"},  // nothing expands in single quotes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(
            powershell_removal_script(c.path),
            std::string("$p='") + c.quoted +
                "'; $t=0; while ((Test-Path -LiteralPath $p) -and $t -lt 600) { Start-Sleep 1; Remove-Item "
                "-LiteralPath $p -Force -ErrorAction SilentlyContinue; $t++ }");
    }
}

TEST(PowerShellRemovalProcess, IsStartedByFullPathWithoutAWindow) {
    const auto start =
        powershell_removal_process(R"(C:\Windows\System32)", R"(C:\Temp\kavrel-uninstall-1.exe)");
    EXPECT_EQ(start.program, std::filesystem::path(R"(C:\Windows\System32)") / "WindowsPowerShell" / "v1.0" /
                                 "powershell.exe");
    ASSERT_EQ(start.arguments.size(), 5u);
    EXPECT_EQ(start.arguments[0], "-NoProfile");
    EXPECT_EQ(start.arguments[1], "-WindowStyle");
    EXPECT_EQ(start.arguments[2], "Hidden");
    EXPECT_EQ(start.arguments[3], "-Command");
    EXPECT_EQ(start.arguments[4], powershell_removal_script(R"(C:\Temp\kavrel-uninstall-1.exe)"));
    EXPECT_EQ(start.console, ConsoleWindow::None);
}

TEST(ShellRemovalProcess, ThePathIsAnArgumentNeverScriptText) {
    const std::string path = "/tmp/it's \"$(touch x)\" `y`.exe";
    const auto start = shell_removal_process(path, 4242);
    EXPECT_EQ(start.program, "/bin/sh");
    ASSERT_EQ(start.arguments.size(), 5u);
    EXPECT_EQ(start.arguments[0], "-c");
    EXPECT_EQ(start.arguments[1].find("/tmp"), std::string::npos);
    EXPECT_NE(start.arguments[1].find("$1"), std::string::npos);
    EXPECT_EQ(start.arguments[3], path);
    EXPECT_EQ(start.arguments[4], "4242");
    EXPECT_EQ(start.console, ConsoleWindow::None);
}

TEST(TemporaryUninstallerCopy, OnlyADigitNamedCopyDirectlyInTheTemporaryFolder) {
    ScratchFolder scratch;
    const auto temp = scratch / "temp";
    std::filesystem::create_directories(temp / "sub");
    struct Case {
        std::filesystem::path program;
        bool copy;
    };
    const Case cases[] = {
        {temp / "kavrel-uninstall-4242.exe", true},
        {temp / "kavrel-uninstall-0.exe", true},
        {temp / "kavrel-uninstall-.exe", false},
        {temp / "kavrel-uninstall-42a.exe", false},
        {temp / "kavrel-uninstall-42.exe.bak", false},
        {temp / "Uninstall.exe", false},
        {temp / "sub" / "kavrel-uninstall-42.exe", false},
        {scratch / "programs" / "Notes" / "kavrel-uninstall-42.exe", false},
        {scratch / "kavrel-uninstall-42.exe", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program.string());
        EXPECT_EQ(is_temporary_uninstaller_copy(c.program, temp), c.copy);
    }
}

}  // namespace
}  // namespace kavrel
