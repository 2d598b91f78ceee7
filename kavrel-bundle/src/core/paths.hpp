#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace kavrel::bundle {

// The one rule every relative path from outside passes before it reaches a file operation:
// 1 to 512 bytes of UTF-8, parts split at "/" and "\", no empty, "." or ".." part, no part ending
// in a space or a dot, no control character, none of  " * : < > ? |  and no reserved device name.
// Yields the accepted parts joined with the platform's separator, or nothing.
std::optional<std::filesystem::path> safe_relative_path(std::string_view text);

// True when `component` names a Windows device: CON, PRN, AUX, NUL, COM0-9, LPT0-9 in any
// letter case, with or without anything after the first dot.
bool is_reserved_device_name(std::string_view component);

// Decodes one Unicode scalar value from the front of `text`; nothing for an ill-formed sequence
// (overlong forms, surrogates and values above U+10FFFF included).
std::optional<char32_t> decode_utf8(std::string_view& text);

// Whether `text` is well-formed UTF-8.
bool is_valid_utf8(std::string_view text);

// Control characters as the path and text rules count them: U+0000 to U+001F and U+007F to U+009F.
constexpr bool is_control_character(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// A path from UTF-8 text, never through the ANSI code page.
std::filesystem::path path_from_utf8(std::string_view text);

// The UTF-8 display text of a path.
std::string path_to_utf8(const std::filesystem::path& path);

}  // namespace kavrel::bundle
