/*
 * Checks a manifest's fields against fixed rules and turns its data entries into a root and a
 * relative path. The checks run in a set order and the first field that fails decides the message,
 * so several bad fields are reported one at a time. One parser serves both the check and the later
 * conversion, so an entry that passes the first also converts.
 */
#include "kavrel-bundle/src/format/manifest.hpp"

#include <optional>
#include <string>
#include <string_view>

#include "kavrel-bundle/src/core/paths.hpp"

namespace kavrel::bundle {

namespace {

// The limits count UTF-8 bytes, not characters: of 3-byte kana, 21 (63 bytes) fit in a name and 22
// (66 bytes) don't.
constexpr std::size_t kMaxIdBytes = 64;
constexpr std::size_t kMaxNameBytes = 64;
constexpr std::size_t kMaxVersionBytes = 32;
constexpr std::size_t kMaxTextBytes = 200;

bool is_ascii_lower_or_digit(char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}
bool is_ascii_letter_or_digit(char c) {
    return is_ascii_lower_or_digit(c) || (c >= 'A' && c <= 'Z');
}

bool is_valid_id(std::string_view id) {
    // A hyphen may end an id but not begin it: "a-b-" passes, "-ab" fails. front() needs the empty
    // test before it.
    if (id.empty() || id.size() > kMaxIdBytes || id.front() == '-') {
        return false;
    }
    for (const char c : id) {
        if (!is_ascii_lower_or_digit(c) && c != '-') {
            return false;
        }
    }
    return true;
}

bool is_forbidden_in_name(char32_t c) {
    switch (c) {
        case U'"':
        case U'*':
        case U'/':
        case U':':
        case U'<':
        case U'>':
        case U'?':
        case U'\\':
        case U'|':
            return true;
        default:
            return is_control_character(c);
    }
}

// Whether every character of `text` is valid UTF-8 and none passes `forbidden`.
template <class Predicate>
bool has_only_allowed_characters(std::string_view text, Predicate forbidden) {
    while (!text.empty()) {
        // decode_utf8 takes the character it reads off the front of the view, which moves the loop
        // on. An empty text passes, so callers that need content test for it themselves.
        const auto c = decode_utf8(text);
        if (!c || forbidden(*c)) {
            return false;
        }
    }
    return true;
}

// The name becomes a folder and the shortcut files' names, so it must be a usable file name.
bool is_valid_name(std::string_view name) {
    // Windows drops spaces and dots from the end of a file name, so "App." would become "App" on
    // disk.
    if (name.empty() || name.size() > kMaxNameBytes || name.back() == ' ' || name.back() == '.') {
        return false;
    }
    return has_only_allowed_characters(name, is_forbidden_in_name) && !is_reserved_device_name(name);
}

// Only length and characters count, not their order: "2.0-rc1+7" passes, "1.2 beta" fails on its
// space.
bool is_valid_version(std::string_view version) {
    if (version.empty() || version.size() > kMaxVersionBytes) {
        return false;
    }
    for (const char c : version) {
        if (!is_ascii_letter_or_digit(c) && c != '.' && c != '+' && c != '-') {
            return false;
        }
    }
    return true;
}

bool ends_in_exe(std::string_view exe) {
    // Keeps the subtraction below from wrapping around.
    if (exe.size() < 4) {
        return false;
    }
    std::string tail(exe.substr(exe.size() - 4));
    for (char& c : tail) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return tail == ".exe";
}

bool is_valid_exe(std::string_view exe) {
    return safe_relative_path(exe).has_value() && ends_in_exe(exe);
}

// An absent text passes, and so does a present but empty one.
bool is_one_line_text(const std::optional<std::string>& text) {
    if (!text) {
        return true;
    }
    return text->size() <= kMaxTextBytes && has_only_allowed_characters(*text, is_control_character);
}

}  // namespace

std::expected<void, InstallError> validate_manifest(const Manifest& manifest) {
    if (!is_valid_id(manifest.id)) {
        return std::unexpected(InstallError::manifest("id must be a-z, 0-9 and -, at most 64"));
    }
    if (!is_valid_name(manifest.name)) {
        return std::unexpected(InstallError::manifest("name must work as a file name"));
    }
    if (!is_valid_version(manifest.version)) {
        return std::unexpected(InstallError::manifest("version must be like 1.2.3"));
    }
    if (!is_valid_exe(manifest.exe)) {
        return std::unexpected(InstallError::manifest("exe must be a relative path to an .exe"));
    }
    for (const auto* text : {&manifest.kana, &manifest.publisher, &manifest.tagline, &manifest.homepage}) {
        if (!is_one_line_text(*text)) {
            return std::unexpected(InstallError::manifest("texts must be one line, at most 200"));
        }
    }
    for (const std::string& entry : manifest.data) {
        if (!parse_data_entry(entry)) {
            return std::unexpected(
                InstallError::manifest("data entries must be roaming/<folder> or local/<folder>"));
        }
    }
    return {};
}

std::optional<DataEntry> parse_data_entry(std::string_view text) {
    // Splits at the first separator: "local/Demo/cache" gives the root "local" and leaves
    // "Demo/cache" to the path check. The root must be in lower case, so "Local/Demo" is refused.
    const std::size_t separator = text.find_first_of("/\\");
    if (separator == std::string_view::npos) {
        return std::nullopt;
    }
    const std::string_view root = text.substr(0, separator);
    if (root != "local" && root != "roaming") {
        return std::nullopt;
    }
    auto path = safe_relative_path(text.substr(separator + 1));
    if (!path) {
        return std::nullopt;
    }
    return DataEntry{.local = root == "local", .path = std::move(*path)};
}

// Entries that don't parse are left out without an error; once validate_manifest has passed there
// are none. Order and duplicates are kept.
std::vector<DataEntry> data_entries(const Manifest& manifest) {
    std::vector<DataEntry> entries;
    for (const std::string& text : manifest.data) {
        if (auto entry = parse_data_entry(text)) {
            entries.push_back(std::move(*entry));
        }
    }
    return entries;
}

}  // namespace kavrel::bundle
