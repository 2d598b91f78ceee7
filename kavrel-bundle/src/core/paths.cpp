/*
 * Checks path text before it becomes a filesystem path, and converts between UTF-8 and
 * std::filesystem::path. safe_relative_path splits the text at separators and tests each part; the
 * first bad part rejects the whole path. decode_utf8 consumes its view from the front, so callers
 * loop until the view is empty.
 */
#include "kavrel-bundle/src/core/paths.hpp"

#include <string>

namespace kavrel::bundle {

namespace {

// Counts UTF-8 bytes of the whole text, separators included.
constexpr std::size_t kMaxPathBytes = 512;

// Refusing the colon also keeps out drive prefixes such as "C:".
bool is_forbidden_character(char32_t c) {
    switch (c) {
        case U'"':
        case U'*':
        case U':':
        case U'<':
        case U'>':
        case U'?':
        case U'|':
            return true;
        default:
            return is_control_character(c);
    }
}

bool is_acceptable_component(std::string_view part) {
    // A leading, trailing or doubled separator yields an empty part, so "/a", "a/" and "a//b" are
    // refused.
    if (part.empty() || part == "." || part == "..") {
        return false;
    }
    // Windows drops trailing spaces and dots, so "a.txt." would name the same file as "a.txt".
    if (part.back() == ' ' || part.back() == '.') {
        return false;
    }
    std::string_view rest = part;
    while (!rest.empty()) {
        const auto c = decode_utf8(rest);
        if (!c || is_forbidden_character(*c)) {
            return false;
        }
    }
    return !is_reserved_device_name(part);
}

}  // namespace

// On failure the view is left as it was. Empty and malformed input both give nullopt, so callers
// test for empty first.
std::optional<char32_t> decode_utf8(std::string_view& text) {
    if (text.empty()) {
        return std::nullopt;
    }
    const auto lead = static_cast<unsigned char>(text[0]);
    std::size_t length = 0;
    char32_t value = 0;
    char32_t minimum = 0;
    if (lead < 0x80) {
        text.remove_prefix(1);
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2;
        value = lead & 0x1F;
        minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        value = lead & 0x0F;
        minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        value = lead & 0x07;
        minimum = 0x10000;
    } else {
        return std::nullopt;
    }
    if (text.size() < length) {
        return std::nullopt;
    }
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[i]);
        if ((next & 0xC0) != 0x80) {
            return std::nullopt;
        }
        // Each continuation byte adds six bits: E2 82 AC gives 0x2, then 0x82, then 0x20AC.
        value = (value << 6) | (next & 0x3F);
    }
    // The minimum rejects overlong forms: C0 AF would decode to 0x2F, a slash hidden in two bytes.
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        return std::nullopt;
    }
    text.remove_prefix(length);
    return value;
}

bool is_valid_utf8(std::string_view text) {
    while (!text.empty()) {
        if (!decode_utf8(text)) {
            return false;
        }
    }
    return true;
}

bool is_reserved_device_name(std::string_view component) {
    // Only the text before the first dot counts, so "nul.txt" is reserved too.
    const std::string_view stem = component.substr(0, component.find('.'));
    if (stem.empty()) {
        return false;
    }
    std::string upper(stem);
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    if (upper.size() == 3) {
        return upper == "CON" || upper == "PRN" || upper == "AUX" || upper == "NUL";
    }
    if (upper.size() == 4) {
        const std::string_view prefix = std::string_view(upper).substr(0, 3);
        return (prefix == "COM" || prefix == "LPT") && upper[3] >= '0' && upper[3] <= '9';
    }
    return false;
}

std::optional<std::filesystem::path> safe_relative_path(std::string_view text) {
    if (text.empty() || text.size() > kMaxPathBytes) {
        return std::nullopt;
    }
    std::filesystem::path result;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find_first_of("/\\", start);
        const std::string_view part =
            text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (!is_acceptable_component(part)) {
            return std::nullopt;
        }
        // An accepted part holds no separator or colon, so this appends and can't replace the
        // result with an absolute path.
        result /= path_from_utf8(part);
        if (end == std::string_view::npos) {
            return result;
        }
        start = end + 1;
    }
}

// Going through char8_t makes the path read the bytes as UTF-8, not in the platform's narrow
// encoding.
std::filesystem::path path_from_utf8(std::string_view text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

std::string path_to_utf8(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

}  // namespace kavrel::bundle
