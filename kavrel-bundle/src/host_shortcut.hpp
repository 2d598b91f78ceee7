#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

namespace kavrel::bundle::host {

// The bytes of the host's shortcut file for a target and description. A stand-in until the shell
// link encoder is shared with the Windows build; HostSystem reaches it only through this function.
std::vector<std::uint8_t> shortcut_file_bytes(const std::filesystem::path& target,
                                              std::string_view description);

}  // namespace kavrel::bundle::host
