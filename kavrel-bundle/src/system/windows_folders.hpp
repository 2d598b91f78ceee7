#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "kavrel-bundle/src/system/system_interface.hpp"

// Where the Windows system's folders come from: the machine-wide ones only from environment
// variables, the user's only from known folders, with no fallback between the two. Portable: the
// sources are injected, so the choice is tested on every build.
namespace kavrel::bundle {

// ProgramFiles is not a source of the folder operations: it is the folder whose protection an
// installation for everyone inherits, which no environment variable may move.
enum class KnownFolder : std::uint8_t { LocalAppData, RoamingAppData, Desktop, ProgramFiles };

struct WindowsFolderSources {
    // The value of an environment variable; nothing when it is not set. An empty value counts as
    // missing here, so a source may return it as it is.
    std::function<std::optional<std::u16string>(std::u16string_view name)> environment;
    // A known folder's path; nothing when it can't be read.
    std::function<std::optional<std::u16string>(KnownFolder folder)> known_folder;
};

// `base`, one "\" unless `base` already ends in "\" or "/", then `tail`.
std::u16string join_windows_path(std::u16string_view base, std::u16string_view tail);

// A folder as Windows reports it, without the separators it may end in ("C:\Temp\" is "C:\Temp"),
// except where they make a drive's root ("C:\").
std::u16string without_trailing_separators(std::u16string_view folder);

// "ProgramW6432", else "ProgramFiles", for everyone; the local application data's "Programs" for
// the user.
std::optional<std::u16string> programs_folder(Scope scope, const WindowsFolderSources& sources);
// "ProgramData" or the roaming application data, joined with "Microsoft\Windows\Start Menu\Programs".
std::optional<std::u16string> start_menu_folder(Scope scope, const WindowsFolderSources& sources);
// "PUBLIC" joined with "Desktop" for everyone; the user's desktop known folder.
std::optional<std::u16string> desktop_folder(Scope scope, const WindowsFolderSources& sources);
// The local or the roaming application-data known folder.
std::optional<std::u16string> app_data_folder(AppDataFolder folder, const WindowsFolderSources& sources);

}  // namespace kavrel::bundle
