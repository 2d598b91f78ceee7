#pragma once

#include <filesystem>
#include <optional>

namespace kavrel::bundle {

// The program that a shortcut file written by create_shortcut starts, as this system names paths;
// nothing when the file can't be read or is not such a shell link.
std::optional<std::filesystem::path> shortcut_target(const std::filesystem::path& shortcut);

}  // namespace kavrel::bundle
