#pragma once

// The web-font cache: one file per downloaded face, under the user's cache folder, named after the
// family and the weight. Used by the background fetch (any thread) and by font_cache_path.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vemo_ui::theme::fonts {

// The largest face the web path downloads or reads from the cache.
inline constexpr std::uint64_t max_face_bytes = 32u << 20;

// One environment variable's value, or none when it is unset.
using EnvironmentLookup = std::function<std::optional<std::filesystem::path>(std::string_view name)>;

// The process's environment (UTF-16 on Windows, so a non-ASCII user folder survives).
std::optional<std::filesystem::path> process_environment(std::string_view name);

// base + "vemo-ui" + "fonts", where base is "LOCALAPPDATA", else "XDG_CACHE_HOME", else "HOME" +
// ".cache"; a variable that is empty or relative counts as unset (it would put the cache in the
// working folder). None when no base is known.
std::optional<std::filesystem::path> font_cache_folder(const EnvironmentLookup& environment);

// The family as a file-name stem: ASCII letters and digits kept, every other character "-". A
// name with anything but letters, digits and spaces, or a stem past 100 characters, is cut to
// fit and ends in "-" and a hash of the whole name, so that different names never share a file.
std::string font_slug(std::string_view family);

// slug + "-" + weight + ".ttf".
std::string font_file_name(std::string_view family, std::uint16_t weight);

// The bytes start like a font file (TrueType, OpenType, a collection, WOFF or WOFF2).
bool has_font_signature(std::span<const std::uint8_t> bytes);

// The cached face, or none when there is no readable font at `path`; a file there that is not a
// font (torn, or never one) or is larger than max_face_bytes is deleted, so that the face is fetched again.
std::optional<std::vector<std::uint8_t>> read_cached_face(const std::filesystem::path& path);

// Writes the face beside `path` and renames it into place, creating the folders first, so that a
// reader never sees half a file. False (and nothing left behind) on any error.
bool write_cached_face(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

}  // namespace vemo_ui::theme::fonts
