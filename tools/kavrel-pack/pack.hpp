#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kavrel::pack {

struct PackOptions {
    std::filesystem::path program;
    std::filesystem::path app_folder;
    std::filesystem::path manifest;
    std::optional<std::filesystem::path> icon;
    std::optional<std::filesystem::path> hero;
    // Nothing stores the archive as it is (flags 0); otherwise the Zstandard level.
    std::optional<int> level = 19;
    std::filesystem::path output;
};

// A pack that went through, with what the maker should still hear of: one line a warning.
struct Packed {
    std::vector<std::string> warnings;
};

// Writes PROGRAM + archive + trailer to `output` through a temporary file renamed into place, so a
// failure never leaves a half-written bundle. The error is one line of text.
std::expected<Packed, std::string> pack(const PackOptions& options);

// The accent words the setup window knows: the names of its palettes, in their order. Another word
// leaves the window its default theme.
std::span<const std::string_view> accent_palette_names();

// A listing of the bundle in `file`: the manifest's main fields, then every entry with its size, one
// per line (the manifest's, the brand images, the app files).
std::expected<std::string, std::string> list(const std::filesystem::path& file);

}  // namespace kavrel::pack
