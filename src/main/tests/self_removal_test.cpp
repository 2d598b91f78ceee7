/*
 * Checks how an uninstaller gets itself deleted: it runs as a copy from a folder of its own, and a
 * helper process, PowerShell or a shell, removes that copy and its folder. Most tests only build a
 * script or a process description and compare it with the expected text, so no helper runs. The
 * exception is the relaunch test, which tries to start a real file and looks at what is left on
 * disk. The last test covers the rule that tells such a copy from other programs by its name and
 * place.
 */
#include "src/main/self_removal.hpp"

#include <gtest/gtest.h>

#include "kavrel-bundle/src/core/paths.hpp"
#include "src/main/installed_uninstaller.hpp"
#include "src/tests/scratch_folder.hpp"

namespace kavrel {
namespace {

using testing::ScratchFolder;
using testing::write_text;

// PowerShell takes the curly single quotes U+2018 to U+201B as string delimiters just like the
// ASCII one. An undoubled one in a path would end the literal early, and the rest of the path
// would run as script.
TEST(PowerShellRemovalScript, DoublesEverySingleQuoteCharacter) {
    struct Case {
        const char* path;
        // The text expected between the script's single quotes, without the enclosing pair.
        const char* quoted;
    };
    // The literals are split before "b" because a \x escape takes in all hex digits that follow
    // it, and "b" is one.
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
        // The folder is the path plus "-folder", which holds no quote, so its quoted form is
        // `quoted` plus the same suffix. The script tries once a second, at most 600 times, and
        // ends early when the file is gone. Directory.Delete without a recursive flag removes only
        // an empty folder, so other files put there survive.
        EXPECT_EQ(
            powershell_removal_script(c.path, std::string(c.path) + "-folder"),
            std::string("$p='") + c.quoted + "'; $d='" + c.quoted +
                "-folder'; $t=0; while ((Test-Path -LiteralPath $p) -and $t -lt 600) { Start-Sleep 1; "
                "Remove-Item -LiteralPath $p -Force -ErrorAction SilentlyContinue; $t++ }; "
                "if (-not (Test-Path -LiteralPath $p)) { try { [IO.Directory]::Delete($d) } catch {} }");
    }
}

TEST(PowerShellRemovalProcess, IsStartedByFullPathWithoutAWindow) {
    const std::filesystem::path copy = R"(C:\Temp\kavrel-uninstall-0123\kavrel-uninstall-1.exe)";
    const auto start = powershell_removal_process(R"(C:\Windows\System32)", copy);
    EXPECT_EQ(start.program, std::filesystem::path(R"(C:\Windows\System32)") / "WindowsPowerShell" / "v1.0" /
                                 "powershell.exe");
    // Asserted rather than expected: the indexing below would run past the end of a shorter list.
    ASSERT_EQ(start.arguments.size(), 5u);
    EXPECT_EQ(start.arguments[0], "-NoProfile");
    EXPECT_EQ(start.arguments[1], "-WindowStyle");
    EXPECT_EQ(start.arguments[2], "Hidden");
    EXPECT_EQ(start.arguments[3], "-Command");
    // The whole script is one argument, and the folder it deletes is the parent of the copy.
    EXPECT_EQ(start.arguments[4], powershell_removal_script(bundle::path_to_utf8(copy),
                                                            bundle::path_to_utf8(copy.parent_path())));
    EXPECT_EQ(start.console, ConsoleWindow::None);
    // Not in the folder it removes, nor wherever its parent stood.
    EXPECT_EQ(start.working_folder, copy.parent_path().parent_path());
}

// Started by an elevated process, the removal takes nothing from the user's environment and never
// asks anything; an ordinary one keeps its own environment.
TEST(PowerShellRemovalProcess, AnElevatedOneGetsTheSystemsEnvironmentAlone) {
    const std::filesystem::path copy = R"(C:\Temp\kavrel-uninstall-0123\kavrel-uninstall-1.exe)";
    // The values derive from the Windows folder passed in: its drive gives SystemDrive, and its
    // Temp subfolder gives TEMP and TMP.
    const auto environment = elevated_removal_environment(R"(C:\Windows)");
    EXPECT_EQ(environment, (std::vector<std::string>{"SystemRoot=C:\\Windows", "windir=C:\\Windows",
                                                     "SystemDrive=C:", "TEMP=C:\\Windows\\Temp",
                                                     "TMP=C:\\Windows\\Temp"}));
    const auto ordinary = powershell_removal_process(R"(C:\Windows\System32)", copy);
    EXPECT_EQ(ordinary.environment, std::nullopt);
    EXPECT_EQ(std::count(ordinary.arguments.begin(), ordinary.arguments.end(), "-NonInteractive"), 0);

    const auto elevated =
        powershell_removal_process(R"(C:\Windows\System32)", copy, ElevatedRemoval{environment});
    EXPECT_EQ(elevated.program, ordinary.program);
    EXPECT_EQ(elevated.environment, environment);
    std::vector<std::string> expected = ordinary.arguments;
    // The switch goes in at index 1, right after -NoProfile. It has to stand before -Command,
    // because PowerShell reads what follows -Command as script text.
    expected.insert(expected.begin() + 1, "-NonInteractive");
    EXPECT_EQ(elevated.arguments, expected);

    EXPECT_EQ(shell_removal_process("/tmp/x/kavrel-uninstall-1.exe", 7).environment, std::nullopt);
    // With this PATH alone, a command the script names without a folder is looked up only in
    // /usr/bin and /bin.
    EXPECT_EQ(shell_removal_process("/tmp/x/kavrel-uninstall-1.exe", 7, /*elevated=*/true).environment,
              std::vector<std::string>{"PATH=/usr/bin:/bin"});
}

TEST(TemporaryCopy, StartsInItsOwnFolderAndIsRemovedWhenItCantStart) {
    ScratchFolder scratch;
    const auto folder = scratch / "kavrel-uninstall-0123456789abcdef0123456789abcdef";
    const auto copy = folder / "kavrel-uninstall-42.exe";
    const std::vector<std::string> arguments = {"--quiet"};
    // This only describes the start; neither the folder nor the copy exists yet. The caller's
    // arguments come first, then --from with the installed folder.
    const ProcessStart start = temporary_copy_start(copy, arguments, scratch / "apps" / "Notes");
    EXPECT_EQ(start.program, copy);
    EXPECT_EQ(start.working_folder, folder);
    EXPECT_EQ(start.arguments, (std::vector<std::string>{"--quiet", "--from",
                                                         bundle::path_to_utf8(scratch / "apps" / "Notes")}));

    // A copy that is no program: it can't start, and neither it nor its folder stays behind.
    std::filesystem::create_directories(folder);
    write_text(copy, "not a program");
    // The failed start is returned as status 1. The folder's absence also proves the copy is gone,
    // since the copy lies inside it.
    EXPECT_EQ(relaunch_from_temp(copy, arguments, scratch / "apps" / "Notes"), 1);
    EXPECT_FALSE(std::filesystem::exists(folder));
}

// With `sh -c script`, the argument after the script becomes $0, so the path at index 3 is $1,
// "4242" is $2 and the folder is $3. The shell doesn't parse an expanded parameter as code again,
// so the quotes, $( ) and backticks in these names stay plain characters.
TEST(ShellRemovalProcess, ThePathIsAnArgumentNeverScriptText) {
    const std::string folder = "/tmp/it's \"$(touch x)\"";
    const std::string path = folder + "/`y`.exe";
    const auto start = shell_removal_process(path, 4242);
    EXPECT_EQ(start.program, "/bin/sh");
    ASSERT_EQ(start.arguments.size(), 6u);
    EXPECT_EQ(start.arguments[0], "-c");
    // The script text must not contain the path itself, only the reference to $1.
    EXPECT_EQ(start.arguments[1].find("/tmp"), std::string::npos);
    EXPECT_NE(start.arguments[1].find("$1"), std::string::npos);
    EXPECT_EQ(start.arguments[3], path);
    EXPECT_EQ(start.arguments[4], "4242");
    EXPECT_EQ(start.arguments[5], folder);
    EXPECT_EQ(start.console, ConsoleWindow::None);
}

TEST(TemporaryUninstallerCopy, OnlyADigitNamedCopyDirectlyInACopyFolderOfTheTemporaryFolder) {
    ScratchFolder scratch;
    const auto temp = scratch / "temp";
    const std::string random = "0123456789abcdef0123456789abcdef";
    const auto folder = temp / ("kavrel-uninstall-" + random);
    // Only folders are created, none of the listed programs, so the answer can't depend on the
    // file being there.
    std::filesystem::create_directories(folder / "sub");
    struct Case {
        std::filesystem::path program;
        bool copy;
    };
    // A copy needs at least one digit and nothing else between "kavrel-uninstall-" and ".exe". Its
    // folder needs exactly 32 lower-case hex digits after the same prefix: substr(1) leaves 31 and
    // the added "0" makes 33, so both fail.
    const Case cases[] = {
        {folder / "kavrel-uninstall-4242.exe", true},
        {folder / "kavrel-uninstall-0.exe", true},
        {folder / "kavrel-uninstall-.exe", false},
        {folder / "kavrel-uninstall-42a.exe", false},
        {folder / "kavrel-uninstall-42.exe.bak", false},
        {folder / "Uninstall.exe", false},
        {folder / "sub" / "kavrel-uninstall-42.exe", false},
        // Where the copy used to go, directly in the temporary folder.
        {temp / "kavrel-uninstall-42.exe", false},
        {temp / ("kavrel-uninstall-" + random.substr(1)) / "kavrel-uninstall-42.exe", false},
        {temp / ("kavrel-uninstall-" + random + "0") / "kavrel-uninstall-42.exe", false},
        {temp / ("kavrel-uninstall-0123456789ABCDEF0123456789ABCDEF") / "kavrel-uninstall-42.exe", false},
        {temp / ("other-" + random) / "kavrel-uninstall-42.exe", false},
        {scratch / ("kavrel-uninstall-" + random) / "kavrel-uninstall-42.exe", false},
        {scratch / "programs" / "Notes" / "kavrel-uninstall-42.exe", false},
        {"", false},
    };
    // The temporary folder as Windows reports it ends in a separator; it is the same folder.
    auto with_separator = temp.native();
    // As a std::filesystem::path, "temp/" has an empty last element and so compares unequal to
    // "temp". A plain comparison with the copy's grandparent folder would fail for this form.
    with_separator.push_back(std::filesystem::path::preferred_separator);
    for (const std::filesystem::path& temp_folder : {temp, std::filesystem::path(with_separator)}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(temp_folder.string() + ", " + c.program.string());
            EXPECT_EQ(is_temporary_uninstaller_copy(c.program, temp_folder), c.copy);
        }
    }
}

}  // namespace
}  // namespace kavrel
