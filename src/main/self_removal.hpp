#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "src/process/process.hpp"

// The uninstaller's temporary copy can't delete its own file while it runs, so it leaves that to a
// hidden process that keeps trying once a second, at most 600 times, until the file is gone, and
// then removes the copy's folder.
namespace kavrel {

// Whether `program` is a temporary uninstaller copy: named "kavrel-uninstall-" + digits + ".exe",
// directly in a folder named "kavrel-uninstall-" + 32 hexadecimal digits that lies directly in
// `temp_folder`. Only such a file (and then its folder) is ever scheduled for removal.
bool is_temporary_uninstaller_copy(const std::filesystem::path& program,
                                   const std::filesystem::path& temp_folder);

// The PowerShell script that deletes the file and then its folder when empty: each path inside a
// single-quoted string, with every character PowerShell reads as a single quote doubled.
std::string powershell_removal_script(std::string_view path_text, std::string_view folder_text);

// The environment of a removal process started by an elevated one, which takes nothing from the
// user's: the Windows folder as "SystemRoot" and "windir", its drive as "SystemDrive", and the
// system's temporary folder (the Windows folder's "Temp") as "TEMP" and "TMP".
std::vector<std::string> elevated_removal_environment(const std::filesystem::path& windows_folder);

// What a removal process started by an elevated process is given in place of its parent's
// environment.
struct ElevatedRemoval {
    std::vector<std::string> environment;
};

// The hidden PowerShell process, started by its full path under the system folder. Started by an
// elevated process it gets `elevated`'s environment instead of this process's (whose
// "COR_PROFILER" or "PSModulePath" would load the user's code into an administrator's PowerShell)
// and "-NonInteractive".
ProcessStart powershell_removal_process(const std::filesystem::path& system_folder,
                                        const std::filesystem::path& file,
                                        const std::optional<ElevatedRemoval>& elevated = std::nullopt);

// The host's equivalent: a fixed `sh` loop that receives the path as its first argument (and the
// folder to remove after it as its third), so no path is ever part of any script text. POSIX lets a running
// program's file be deleted, so the loop also waits for the process `holder` to end, as Windows would make it
// wait. Started by an elevated process, it gets only a fixed "PATH".
ProcessStart shell_removal_process(const std::filesystem::path& file, std::uint64_t holder,
                                   bool elevated = false);

// Starts this platform's removal process for the file and its folder. A failure to start is not
// reported: the copy then stays in the temporary folder.
void remove_self_later(const std::filesystem::path& file);

// What schedules a program file's removal: remove_self_later, or a test's recorder.
using RemoveLater = std::function<void(const std::filesystem::path& file)>;

}  // namespace kavrel
