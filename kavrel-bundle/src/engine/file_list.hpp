#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kavrel-bundle/src/core/install_error.hpp"

// The installed-file list ".kavrel/files": one line per installed app file in archive order, each
// the path exactly as the archive stored it, joined by LF with none after the last line.
namespace kavrel::bundle {

inline constexpr std::string_view kFileListFolder = ".kavrel";
inline constexpr std::string_view kFileListName = "files";

// The list's folder and file below an install folder.
std::filesystem::path file_list_folder(const std::filesystem::path& install_folder);
std::filesystem::path file_list_path(const std::filesystem::path& install_folder);

// The next line of `rest` that passes the path rule, as written; `rest` moves past it. Nothing once
// no such line is left. A CR before the LF is dropped; empty and unsafe lines are skipped.
std::optional<std::string_view> next_listed_path(std::string_view& rest);

// The listed paths of an install folder, in order; the empty list when the file can't be read or
// isn't UTF-8. Never fails.
std::vector<std::string> read_file_list(const std::filesystem::path& install_folder);

// The list's text for these paths.
std::string file_list_text(const std::vector<std::string_view>& paths);

// Writes the list through a "kavrel-new" sibling moved over the old list, so a failed write leaves
// the old list whole. Creating ".kavrel" may fail silently; the write then reports.
[[nodiscard]] std::expected<void, InstallError> write_file_list(const std::filesystem::path& install_folder,
                                                                const std::vector<std::string_view>& paths);

}  // namespace kavrel::bundle
