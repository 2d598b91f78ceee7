/*
 * Turns the command line of an elevated child into a typed request, or into nothing when any
 * required piece is missing or malformed. The parser cuts the arguments at the first "--elevated"
 * and looks up each option only in what follows. Paths pass through the absolute-path test before
 * conversion from UTF-8, and the digest goes through the strict hex reader of own_bundle.
 */
#include "src/elevate/elevated_request.hpp"

#include <algorithm>

#include "kavrel-bundle/src/core/paths.hpp"
#include "src/elevate/own_bundle.hpp"

namespace kavrel {

namespace {

bool is_separator(char c) {
    return c == '\\' || c == '/';
}

bool is_ascii_letter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

using Arguments = std::span<const std::string>;

bool contains(Arguments arguments, std::string_view option) {
    return std::find(arguments.begin(), arguments.end(), option) != arguments.end();
}

// The absolute path after the first `option`, or nothing when the option, its value or the value's
// absoluteness is missing.
std::optional<std::filesystem::path> absolute_value_of(Arguments arguments, std::string_view option) {
    // The first occurrence decides: if its value is missing or relative, a later repeat of the
    // option isn't tried.
    const auto found = std::find(arguments.begin(), arguments.end(), option);
    if (found == arguments.end() || found + 1 == arguments.end()) {
        return std::nullopt;
    }
    const std::string& value = *(found + 1);
    if (!is_absolute_argument(value)) {
        return std::nullopt;
    }
    return bundle::path_from_utf8(value);
}

}  // namespace

// The lambda spells out its reference return type; a deduced one would copy the path and leave the
// caller with a dangling reference.
const std::filesystem::path& ElevatedRequest::folder() const {
    return std::visit([](const auto& request) -> const std::filesystem::path& { return request.folder; },
                      value_);
}

bool is_windows_absolute_path(std::string_view text) {
    // "C:\apps" passes, while "C:apps" fails because Windows resolves it against the current
    // folder of that drive.
    if (text.size() >= 3 && is_ascii_letter(text[0]) && text[1] == ':' && is_separator(text[2])) {
        return true;
    }
    // "\\server\share", "\\?\C:\..." and "\\.\device" all begin with two separators and a name.
    return text.size() >= 3 && is_separator(text[0]) && is_separator(text[1]) && !is_separator(text[2]);
}

bool is_absolute_argument(std::string_view text) {
#ifdef _WIN32
    return is_windows_absolute_path(text);
#else
    return !text.empty() && text.front() == '/';
#endif
}

std::optional<ElevatedArguments> parse_elevated_args(Arguments arguments) {
    const auto elevated = std::find(arguments.begin(), arguments.end(), "--elevated");
    if (elevated == arguments.end() || elevated + 1 == arguments.end()) {
        return std::nullopt;
    }
    // The tail holds at least one element after the check above, which is what makes tail.front()
    // valid further down.
    const Arguments tail(elevated + 1, arguments.end());
    const auto folder = absolute_value_of(tail, "--dir");
    if (!folder) {
        return std::nullopt;
    }
    const auto report = absolute_value_of(tail, "--report");
    if (!report) {
        return std::nullopt;
    }
    const auto digest_option = std::find(tail.begin(), tail.end(), "--digest");
    if (digest_option == tail.end() || digest_option + 1 == tail.end()) {
        return std::nullopt;
    }
    const auto digest = digest_from_hex(*(digest_option + 1));
    if (!digest) {
        return std::nullopt;
    }
    const std::string& word = tail.front();
    if (word == "install") {
        // Switches count anywhere in the tail. With none given, the start menu entry is on, and
        // desktop and update are off.
        return ElevatedArguments{ElevatedRequest::Install{.folder = *folder,
                                                          .start_menu = !contains(tail, "--no-start-menu"),
                                                          .desktop = contains(tail, "--desktop"),
                                                          .update = contains(tail, "--update")},
                                 *report, *digest};
    }
    if (word == "uninstall") {
        return ElevatedArguments{ElevatedRequest::Uninstall{*folder}, *report, *digest};
    }
    return std::nullopt;
}

}  // namespace kavrel
