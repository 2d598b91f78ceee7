#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "kavrel-bundle/src/system/system_interface.hpp"

// Where the Windows system's folders come from: only from known folders, never from environment
// variables, which any process of the user may set (an elevated process of the user gets them from
// the user's own profile) and which would choose where an administrator writes and deletes.
// Portable: the source is injected, so the choice is tested on every build.
namespace kavrel::bundle {

enum class KnownFolder : std::uint8_t {
    LocalAppData,
    RoamingAppData,
    Desktop,
    ProgramFiles,    // the 64-bit programs folder, also the one whose protection folders inherit
    CommonPrograms,  // the Start menu's "Programs" for everyone
    PublicDesktop,
};

struct WindowsFolderSources {
    // A known folder's path; nothing when it can't be read.
    std::function<std::optional<std::u16string>(KnownFolder folder)> known_folder;
};

// `base`, one "\" unless `base` already ends in "\" or "/", then `tail`.
std::u16string join_windows_path(std::u16string_view base, std::u16string_view tail);

// A folder as Windows reports it, without the separators it may end in ("C:\Temp\" is "C:\Temp"),
// except where they make a drive's root ("C:\").
std::u16string without_trailing_separators(std::u16string_view folder);

// The programs folder for everyone; the local application data's "Programs" for the user.
std::optional<std::u16string> programs_folder(Scope scope, const WindowsFolderSources& sources);
// Everyone's Start menu "Programs"; the roaming application data joined with
// "Microsoft\Windows\Start Menu\Programs" for the user.
std::optional<std::u16string> start_menu_folder(Scope scope, const WindowsFolderSources& sources);
// The public desktop for everyone; the user's desktop.
std::optional<std::u16string> desktop_folder(Scope scope, const WindowsFolderSources& sources);
// The local or the roaming application-data known folder.
std::optional<std::u16string> app_data_folder(AppDataFolder folder, const WindowsFolderSources& sources);

}  // namespace kavrel::bundle
