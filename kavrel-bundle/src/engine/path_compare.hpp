#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kavrel-bundle/src/core/system_error.hpp"

// How the engine decides that two paths name the same place: component by component, "/" and "\"
// alike, repeated and trailing separators ignored, each name compared as the platform's file system
// compares names (exactly on POSIX, without regard to letter case on Windows).
namespace kavrel::bundle {

// The path's components as comparison keys. An absolute path that begins with a separator starts
// with the key "/", so "/a" and "a" differ.
std::vector<std::string> path_keys(const std::filesystem::path& path);

// Whether the two paths name the same place.
bool same_path(const std::filesystem::path& a, const std::filesystem::path& b);

// Whether `path` is `folder` or lies below it.
bool is_within(const std::filesystem::path& path, const std::filesystem::path& folder);

// The key of a relative path text from outside (an archive path, a list line): its normalised
// components joined with "/"; nothing when the text fails the path rule.
std::optional<std::string> relative_path_key(std::string_view text);

// True when a folder on the way from `base` to `base / relative` (the last component not counted)
// exists as a link. A write or a delete there could be redirected out of the folder, so the engine
// refuses them. A missing folder on the way counts as no link.
bool passes_through_link(const std::filesystem::path& base, const std::filesystem::path& relative);

// Whether any part of the full path, from its root to its last name, is a link or a junction.
bool path_has_link(const std::filesystem::path& path);

// The error a refused write reports.
SystemError link_refused_error();

}  // namespace kavrel::bundle
