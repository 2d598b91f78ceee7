#pragma once

// The library's typefaces: the built-in "Public Sans" faces, and web fonts for theme families that
// are neither built in nor installed.
//
// The web path is dormant unless an application turns it on: the WebFonts state exists only once
// font_available has run, it starts with `web_fonts_enabled` off and no stylesheet service, and
// nothing in the library changes either. With both set, ensure_web_font reads the family's faces
// from the user's cache or downloads them in the background, and registers them on the UI thread.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/runtime/app.hpp"

namespace vemo_ui::theme::fonts {

// The built-in family, registered at 400, 500, 600 and 700.
inline constexpr std::string_view bundled_family = "Public Sans";
// The weights ensure_web_font requests, in order.
inline constexpr std::uint16_t standard_weights[] = {400, 500, 600, 700};

// The web-font state: an application-wide global, created by font_available.
struct WebFonts {
    // Every family installed on the machine, read from the text system once, when first needed.
    std::optional<std::vector<std::string>> system_families;
    // Per family, the weights already requested, in request order: none is requested twice.
    std::map<std::string, std::vector<std::uint16_t>, std::less<>> requested;
    // Lets the theme request its families (apply_theme). Off unless an application turns it on.
    bool web_fonts_enabled = false;
    // The stylesheet service's address, such as "https://fonts.example/"; the stylesheet of a family
    // is read from it + "css2?family=…". Empty: nothing is ever requested.
    std::string stylesheet_service;
};

// Hands the four built-in faces to the text system in one call. A failure is written to standard
// error ("failed to register bundled fonts: " and the error) and the platform's fonts serve.
void register_bundled_fonts(ui::App& app);

// True for the built-in family at once; otherwise whether the family is installed (byte for byte),
// creating the WebFonts state and reading the installed families when they are missing.
bool font_available(ui::App& app, std::string_view family);

// For a family that is not available, starts loading the standard weights not requested before:
// from the cache, else from the stylesheet service through the platform's HTTP client, in the
// background; the faces found are registered on the UI thread (all windows redraw), a failure to
// register is written to standard error ("failed to register " + family + ": " + error).
void ensure_web_font(ui::App& app, std::string_view family);

// What applying a theme with new families does: when the WebFonts state exists with
// `web_fonts_enabled` on, ensure_web_font for the sans family, then for the mono one.
void ensure_theme_web_fonts(ui::App& app, std::string_view sans_family, std::string_view mono_family);

// The cache file of a family's face (see font_cache.hpp), or none when no cache folder is known.
std::optional<std::filesystem::path> font_cache_path(std::string_view family, std::uint16_t weight);

}  // namespace vemo_ui::theme::fonts
