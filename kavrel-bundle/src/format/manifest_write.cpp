/*
 * Writes a manifest as TOML text and holds the escaping helpers for control characters. Free text
 * goes through a choice among five quoting forms, and escapes are used only when none of the
 * unescaped forms can hold it. Lines are appended to one output string, top-level keys first and
 * the shortcuts table last. Values are written as given, without applying the validation rules.
 */
#include "kavrel-bundle/src/format/manifest.hpp"

#include <string>
#include <string_view>
#include <utility>

#include "kavrel-bundle/src/core/paths.hpp"
#include "kavrel-bundle/src/format/manifest_strings.hpp"

namespace kavrel::bundle {

namespace {

// Whether a byte counts as a control character when choosing a string form: below U+0020 or U+007F,
// but not the tab (ordinary) and not the line feed (tested on its own). Bytes of multi-byte UTF-8
// sequences are all 0x80 or above, so the test works on bytes.
bool is_form_control(unsigned char c) {
    return (c < 0x20 && c != '\t' && c != '\n') || c == 0x7F;
}

bool has_form_control(std::string_view text) {
    for (const char c : text) {
        if (is_form_control(static_cast<unsigned char>(c))) {
            return true;
        }
    }
    return false;
}

bool has(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

// A multi-line form drops a line feed right after its opening delimiter; a text that holds a line
// feed gets one there, so a text starting with a line feed keeps it.
std::string multi_line(std::string_view delimiter, std::string_view text) {
    std::string out(delimiter);
    if (has(text, "\n")) {
        out += '\n';
    }
    out += text;
    // The text may itself end in one or two quotes of the delimiter's kind; TOML 1.0 reads them as
    // content before the closing three. toml_string rules out three in a row.
    out += delimiter;
    return out;
}

bool needs_escape(unsigned char c) {
    // Wider than is_form_control: once a string has to be escaped, a tab becomes \t, while the
    // unescaped forms keep it raw.
    return c < 0x20 || c == 0x7F;
}

std::string escaped_basic(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (needs_escape(byte)) {
            append_control_escape(out, byte);
        } else {
            out += c;
        }
    }
    out += '"';
    return out;
}

// Line feeds stay as they are. A double quote is escaped only after two double quotes written
// unescaped, so no run of three can end the string early.
std::string escaped_multi_line_basic(std::string_view text) {
    std::string out = "\"\"\"\n";
    int unescaped_quotes = 0;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"') {
            // Five quotes in a row come out as "" then \" then "": the escaped one ends the run,
            // so counting starts again from zero.
            if (unescaped_quotes == 2) {
                out += "\\\"";
                unescaped_quotes = 0;
            } else {
                out += c;
                ++unescaped_quotes;
            }
            continue;
        }
        unescaped_quotes = 0;
        if (c == '\\') {
            out += "\\\\";
        } else if (c != '\n' && needs_escape(byte)) {
            append_control_escape(out, byte);
        } else {
            out += c;
        }
    }
    out += "\"\"\"";
    return out;
}

void append_line(std::string& out, std::string_view key, std::string_view value) {
    out += key;
    out += " = ";
    out += value;
    out += '\n';
}

// An absent text writes no line; a present but empty one writes key = "", so the two stay
// distinct.
void append_optional(std::string& out, std::string_view key, const std::optional<std::string>& text) {
    if (text) {
        append_line(out, key, toml_string(*text));
    }
}

std::string choice_value(Choice choice) {
    return "\"" + std::string(choice_word(choice)) + "\"";
}

// An empty list gives [], two entries give ["local/A", "roaming/B"].
std::string list_value(const std::vector<std::string>& entries) {
    std::string out = "[";
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (i > 0) {
            out += ", ";
        }
        out += toml_string(entries[i]);
    }
    out += ']';
    return out;
}

}  // namespace

void append_control_escape(std::string& out, char32_t c) {
    switch (c) {
        case U'\b':
            out += "\\b";
            return;
        case U'\t':
            out += "\\t";
            return;
        case U'\n':
            out += "\\n";
            return;
        case U'\f':
            out += "\\f";
            return;
        case U'\r':
            out += "\\r";
            return;
        default:
            break;
    }
    constexpr std::string_view kHex = "0123456789ABCDEF";
    out += "\\u";
    // Highest digit first: U+0085 gives 0, 0, 8, 5. Control characters lie below U+0100, so four
    // digits are enough.
    for (int shift = 12; shift >= 0; shift -= 4) {
        out += kHex[(c >> shift) & 0xF];
    }
}

std::string escape_control_characters(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) {
        // Kept because decode_utf8 shortens text; the difference in size is the character's
        // length. With 10 bytes before and 7 after, the first 3 are copied.
        const std::string_view rest = text;
        const auto c = decode_utf8(text);
        if (!c) {
            out += "\xEF\xBF\xBD";  // U+FFFD
            text.remove_prefix(1);
            continue;
        }
        if (is_control_character(*c)) {
            append_control_escape(out, *c);
            continue;
        }
        out += rest.substr(0, rest.size() - text.size());
    }
    return out;
}

// The order of the tests decides when several forms fit. C:\x goes into single quotes, it's "x"
// into three double quotes, and it's "a\b" into three single quotes. A text with both a backslash
// and ''' fits none of these and is escaped.
std::string toml_string(std::string_view text) {
    const bool control = has_form_control(text);
    const bool line_feed = has(text, "\n");
    if (!control && !line_feed && !has(text, "\"") && !has(text, "\\")) {
        return "\"" + std::string(text) + "\"";
    }
    if (!control && !line_feed && !has(text, "'")) {
        return "'" + std::string(text) + "'";
    }
    if (!control && !has(text, "\\") && !has(text, "\"\"\"")) {
        return multi_line("\"\"\"", text);
    }
    if (!control && !has(text, "'''")) {
        return multi_line("'''", text);
    }
    return line_feed ? escaped_multi_line_basic(text) : escaped_basic(text);
}

std::string_view choice_word(Choice choice) {
    switch (choice) {
        case Choice::Yes:
            return "yes";
        case Choice::No:
            return "no";
        case Choice::Ask:
            return "ask";
    }
    // A value outside the three is undefined behaviour here, so a new enumerator needs its own
    // case above.
    std::unreachable();
}

std::string write_manifest_toml(const Manifest& manifest) {
    std::string out;
    append_line(out, "id", toml_string(manifest.id));
    append_line(out, "name", toml_string(manifest.name));
    append_optional(out, "kana", manifest.kana);
    append_line(out, "version", toml_string(manifest.version));
    append_optional(out, "publisher", manifest.publisher);
    append_line(out, "exe", toml_string(manifest.exe));
    append_optional(out, "tagline", manifest.tagline);
    append_line(out, "accent", toml_string(manifest.accent));
    append_optional(out, "homepage", manifest.homepage);
    append_line(out, "data", list_value(manifest.data));
    append_line(out, "all_users", choice_value(manifest.all_users));
    append_optional(out, "icon", manifest.icon);
    append_optional(out, "hero", manifest.hero);
    // From this header on, keys belong to the shortcuts table, so a top-level key has to be
    // written before it.
    out += "\n[shortcuts]\n";
    append_line(out, "start_menu", choice_value(manifest.shortcuts.start_menu));
    append_line(out, "desktop", choice_value(manifest.shortcuts.desktop));
    return out;
}

}  // namespace kavrel::bundle
