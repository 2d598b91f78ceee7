/*
 * Decides whether a program path is a disposable uninstaller copy, and builds, without starting
 * it, the process that deletes such a copy after it exits. The check compares both names first and
 * goes to the disk for the temporary folder only when they match. The builders accept any path, so
 * the check has to come before them. For PowerShell the paths are quoted into the script text; for
 * the shell they travel as separate arguments.
 */
#include "src/main/self_removal.hpp"

#include <algorithm>
#include <system_error>

#include "kavrel-bundle/src/core/paths.hpp"
#include "kavrel-bundle/src/engine/path_compare.hpp"

namespace kavrel {

namespace {

constexpr std::string_view kCopyPrefix = "kavrel-uninstall-";
constexpr std::string_view kCopySuffix = ".exe";

// The characters a single-quoted PowerShell string ends at: the apostrophe and U+2018 to U+201B.
constexpr std::string_view kPowerShellQuotes[] = {"'", "\xE2\x80\x98", "\xE2\x80\x99", "\xE2\x80\x9A",
                                                  "\xE2\x80\x9B"};

bool is_digits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "kavrel-uninstall-" and 32 lower-case hexadecimal digits: the folder a copy is made in.
bool is_copy_folder_name(std::string_view name) {
    if (!name.starts_with(kCopyPrefix) || name.size() != kCopyPrefix.size() + 32) {
        return false;
    }
    const std::string_view digits = name.substr(kCopyPrefix.size());
    return std::all_of(digits.begin(), digits.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// Doubles each quote mark so that it stays inside the string: O'Neil becomes O''Neil, and a
// three-byte U+2019 is written twice as a whole.
std::string quoted_for_powershell(std::string_view text) {
    std::string quoted;
    while (!text.empty()) {
        const auto quote = std::find_if(std::begin(kPowerShellQuotes), std::end(kPowerShellQuotes),
                                        [&](std::string_view mark) { return text.starts_with(mark); });
        // Other text moves one byte at a time, which can't match a mark halfway through a UTF-8
        // character: the lead byte E2 is never a continuation byte.
        const std::size_t length = quote == std::end(kPowerShellQuotes) ? 1 : quote->size();
        quoted.append(text.substr(0, length));
        if (quote != std::end(kPowerShellQuotes)) {
            quoted.append(text.substr(0, length));
        }
        text.remove_prefix(length);
    }
    return quoted;
}

}  // namespace

bool is_temporary_uninstaller_copy(const std::filesystem::path& program,
                                   const std::filesystem::path& temp_folder) {
    const std::string name = bundle::path_to_utf8(program.filename());
    // At least one character must stand between prefix and suffix, so the name needs more than 17
    // + 4 = 21; this also keeps the unsigned subtraction below from wrapping.
    if (name.size() <= kCopyPrefix.size() + kCopySuffix.size() || !name.starts_with(kCopyPrefix) ||
        !name.ends_with(kCopySuffix)) {
        return false;
    }
    const std::string_view digits = std::string_view(name).substr(
        kCopyPrefix.size(), name.size() - kCopyPrefix.size() - kCopySuffix.size());
    const std::filesystem::path folder = program.parent_path();
    if (!is_digits(digits) || !is_copy_folder_name(bundle::path_to_utf8(folder.filename()))) {
        return false;
    }
    // The same folder by identity, so a link or a short name in either path doesn't matter; else by
    // their canonical paths, which a trailing separator doesn't change.
    std::error_code error;
    if (std::filesystem::equivalent(folder.parent_path(), temp_folder, error) && !error) {
        return true;
    }
    // Two error codes, because a successful second call would clear the first one's failure. A
    // folder that doesn't exist fails here and so is no match.
    std::error_code first_error;
    std::error_code second_error;
    const auto first = std::filesystem::canonical(folder.parent_path(), first_error);
    const auto second = std::filesystem::canonical(temp_folder, second_error);
    return !first_error && !second_error && bundle::same_path(first, second);
}

// Each round sleeps before it tries, which gives the copy a second to exit; a failed try is silent
// and still counts in $t. -LiteralPath keeps brackets in a path from acting as wildcards.
std::string powershell_removal_script(std::string_view path_text, std::string_view folder_text) {
    // The folder goes once the file has; Directory.Delete removes only an empty folder.
    return "$p='" + quoted_for_powershell(path_text) + "'; $d='" + quoted_for_powershell(folder_text) +
           "'; $t=0; while ((Test-Path -LiteralPath $p) -and $t -lt 600) { Start-Sleep 1; "
           "Remove-Item -LiteralPath $p -Force -ErrorAction SilentlyContinue; $t++ }; "
           "if (-not (Test-Path -LiteralPath $p)) { try { [IO.Directory]::Delete($d) } catch {} }";
}

std::vector<std::string> elevated_removal_environment(const std::filesystem::path& windows_folder) {
    const std::string folder = bundle::path_to_utf8(windows_folder);
    // Joined as Windows spells it, so the host's tests see the same texts.
    const std::string temp = folder + "\\Temp";
    // The first two characters are the drive, so the folder must begin with a drive letter:
    // C:\Windows gives SystemDrive=C: and TEMP=C:\Windows\Temp.
    return {"SystemRoot=" + folder, "windir=" + folder, "SystemDrive=" + folder.substr(0, 2), "TEMP=" + temp,
            "TMP=" + temp};
}

ProcessStart powershell_removal_process(const std::filesystem::path& system_folder,
                                        const std::filesystem::path& file,
                                        const std::optional<ElevatedRemoval>& elevated) {
    ProcessStart start{
        .program = system_folder / "WindowsPowerShell" / "v1.0" / "powershell.exe",
        .arguments = {"-NoProfile", "-WindowStyle", "Hidden", "-Command",
                      powershell_removal_script(bundle::path_to_utf8(file),
                                                bundle::path_to_utf8(file.parent_path()))},
        // Beside the folder it removes, never in it nor in the install folder a parent stood in.
        .working_folder = file.parent_path().parent_path(),
        .console = ConsoleWindow::None,
        .environment = std::nullopt,
    };
    if (elevated) {
        // Goes in right after -NoProfile, since PowerShell reads whatever follows -Command as part
        // of the command.
        start.arguments.insert(start.arguments.begin() + 1, "-NonInteractive");
        start.environment = elevated->environment;
    }
    return start;
}

// The word after the script becomes $0, so the file is $1, the holder's id $2 and the folder $3.
// kill -0 sends no signal; it fails once the holder is gone, and then rm runs.
ProcessStart shell_removal_process(const std::filesystem::path& file, std::uint64_t holder, bool elevated) {
    ProcessStart start{
        .program = "/bin/sh",
        .arguments = {"-c",
                      "p=$1; t=0; while [ -e \"$p\" ] && [ \"$t\" -lt 600 ]; do sleep 1; "
                      "kill -0 \"$2\" 2>/dev/null || rm -f -- \"$p\"; t=$((t + 1)); done; "
                      "[ -e \"$p\" ] || rmdir -- \"$3\" 2>/dev/null",
                      "kavrel-remove", bundle::path_to_utf8(file), std::to_string(holder),
                      bundle::path_to_utf8(file.parent_path())},
        .working_folder = std::filesystem::path("/"),
        .console = ConsoleWindow::None,
        .environment = std::nullopt,
    };
    if (elevated) {
        // The script finds sleep, rm and rmdir through this PATH.
        start.environment = std::vector<std::string>{"PATH=/usr/bin:/bin"};
    }
    return start;
}

}  // namespace kavrel
