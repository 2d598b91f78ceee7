#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kavrel::bundle::host {

// A host path as Windows would name it through Wine's "Z:" drive, the root of the host's file
// system: "/opt/apps/demo.exe" is "Z:\opt\apps\demo.exe".
std::u16string windows_name(const std::filesystem::path& path);

// The shell link (MS-SHLLINK, the format Windows writes) for a target of that size; nothing when the
// path can't be named in a link.
std::optional<std::vector<std::uint8_t>> shortcut_file_bytes(const std::filesystem::path& target,
                                                             std::uint64_t target_size,
                                                             std::string_view description);

}  // namespace kavrel::bundle::host
