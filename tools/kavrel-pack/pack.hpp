#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>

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

// Writes PROGRAM + archive + trailer to `output` through a temporary file renamed into place, so a
// failure never leaves a half-written bundle. The error is one line of text.
std::expected<void, std::string> pack(const PackOptions& options);

// A listing of the bundle in `file`: the manifest's main fields, the brand images and every app file
// with its size, one per line.
std::expected<std::string, std::string> list(const std::filesystem::path& file);

}  // namespace kavrel::pack
