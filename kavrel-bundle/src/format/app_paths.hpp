#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// The app files' paths that Windows can't hold as the bundle lists them: names that are one name
// there (compared as Windows compares them, on every build), and the names the installer keeps for
// itself in the install folder.
namespace kavrel::bundle {

// The installer's own names in the install folder: its uninstaller, and the folder of its list.
inline constexpr std::string_view kReservedUninstallerName = "Uninstall.exe";
inline constexpr std::string_view kReservedListFolderName = ".kavrel";

struct AppPathConflict {
    enum class Kind : std::uint8_t {
        Reserved,       // `path` is "Uninstall.exe" or lies in ".kavrel"
        SameName,       // `path` and `other`, two texts, name one file
        FileAndFolder,  // `path` is a file, and `other` lies in a folder of the same name
    };
    Kind kind;
    std::string path;
    std::string other;
    bool operator==(const AppPathConflict&) const = default;
};

// The first conflict among these paths (relative to the install folder, each passing the path
// rule), in the order given; nothing when there is none. One path given twice ("a/b" and "a\\b"
// alike) is no conflict: a bundle may repeat a path, and the later entry is the file.
std::optional<AppPathConflict> find_app_path_conflict(std::span<const std::string_view> paths);

}  // namespace kavrel::bundle
