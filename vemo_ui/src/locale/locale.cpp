/*
 * Finds the bundled locale for a language tag, looks up and fills in its messages, and tells which
 * tags are written right to left. A tag goes through ever looser comparisons and ends at English,
 * while a missing message falls back to its key, so callers get a usable result for unknown input.
 * Locales are returned as references into the generated table; a formatted message is a new
 * string.
 */
#include "vemo_ui/src/locale/locale.hpp"

#include "ui/core/contract.hpp"
#include "vemo_ui/src/locale/locale_lookup.hpp"

#include <algorithm>

namespace vemo_ui::locale {

namespace {

#include "locale_table.inc"
static_assert(locale_rows.size() == locale_count, "the generated table lists every bundled locale");

// An entry with a region stands for its whole language, as is_rtl_locale also compares the parts
// before the separator: "fa" and "fa_AF" both match through "fa-IR".
constexpr std::array<std::string_view, 6> rtl_tags{"ar", "he", "ckb", "fa-IR", "ur", "ug-CN"};

constexpr char ascii_lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr bool is_name_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// The text before the first "-" or "_" (the whole tag when it has neither).
std::string_view language_part(std::string_view tag) {
    return tag.substr(0, tag.find_first_of("-_"));
}

// A code's own language part: codes use "-" alone.
std::string_view code_language(std::string_view code) {
    return code.substr(0, code.find('-'));
}

// Same length and the same letters without regard to ASCII case, a "_" in the tag matching a "-".
bool tag_matches_code(std::string_view tag, std::string_view code) {
    // The sizes are compared first because std::equal reads as many characters of the code as the
    // tag has. "EN_us" matches "en-US"; the underscore is accepted in the tag alone.
    return tag.size() == code.size() && std::equal(tag.begin(), tag.end(), code.begin(), [](char t, char c) {
               return ascii_lower(t) == ascii_lower(c) || (t == '_' && c == '-');
           });
}

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return ascii_lower(x) == ascii_lower(y);
           });
}

}  // namespace

std::span<const LocaleData, locale_count> locale_table() {
    return locale_rows;
}

namespace detail {

// Tries the whole tag, then its language alone, then the first code of that language, then "en".
// For "de_AT" that means "de-AT", "de", and the first code starting with "de-", so table order
// decides between regions. An empty tag skips the first two steps. The result refers into the
// table, which must outlive it.
const LocaleData& find_locale_in(std::span<const LocaleData> table, std::string_view tag) {
    const auto first = [&](auto&& matches) -> const LocaleData* {
        const auto found = std::find_if(table.begin(), table.end(), matches);
        return found == table.end() ? nullptr : &*found;
    };
    const std::string_view language = language_part(tag);
    const LocaleData* found = nullptr;
    if (!tag.empty()) {
        found = first([&](const LocaleData& l) { return tag_matches_code(tag, l.code); });
    }
    if (found == nullptr && !language.empty()) {
        found = first([&](const LocaleData& l) { return tag_matches_code(language, l.code); });
    }
    if (found == nullptr) {
        found = first([&](const LocaleData& l) { return code_language(l.code) == language; });
    }
    if (found == nullptr) {
        found = first([](const LocaleData& l) { return l.code == "en"; });
    }
    ui::expect(found != nullptr, "the English locale is bundled");
    return *found;
}

}  // namespace detail

const LocaleData& find_locale(std::string_view tag) {
    return detail::find_locale_in(locale_rows, tag);
}

std::optional<std::string_view> find_message(const LocaleData& locale, std::string_view key) {
    // std::string_view orders by bytes (as unsigned char), then by length: the table's key order.
    const auto found = std::lower_bound(locale.messages.begin(), locale.messages.end(), key,
                                        [](const LocaleMessage& m, std::string_view k) { return m.key < k; });
    // lower_bound gives the first key not less than the one asked for, so a missing key lands on
    // its successor or on the end.
    if (found == locale.messages.end() || found->key != key) {
        return std::nullopt;
    }
    return found->text;
}

std::string format_message(const LocaleData& locale, std::string_view key,
                           std::span<const MessageArgument> arguments) {
    // A key without a message becomes the text itself and goes through the same replacement.
    const std::string_view text = find_message(locale, key).value_or(key);
    std::string result;
    result.reserve(text.size());
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t brace = text.find('{', at);
        if (brace == std::string_view::npos) {
            result.append(text.substr(at));
            break;
        }
        result.append(text.substr(at, brace - at));
        std::size_t name_end = brace + 1;
        while (name_end < text.size() && is_name_char(text[name_end])) {
            ++name_end;
        }
        // Needs at least one name character and a closing brace right after the name: "{}" and "{a
        // b}" are copied as they stand.
        const bool placeholder = name_end > brace + 1 && name_end < text.size() && text[name_end] == '}';
        if (!placeholder) {
            // A stray "{": copied, and the scan goes on right after it.
            result.push_back('{');
            at = brace + 1;
            continue;
        }
        const std::string_view name = text.substr(brace + 1, name_end - brace - 1);
        const auto argument = std::find_if(arguments.begin(), arguments.end(),
                                           [&](const MessageArgument& a) { return a.name == name; });
        // An unknown name is copied with its braces: for "{count}" at position 0, name_end is 6
        // and 7 characters are taken. The scan resumes after the placeholder in the message, so
        // braces inside a value are not replaced in turn.
        result.append(argument == arguments.end() ? text.substr(brace, name_end + 1 - brace)
                                                  : argument->value);
        at = name_end + 1;
    }
    return result;
}

bool is_rtl_locale(std::string_view tag) {
    const std::string_view language = language_part(tag);
    return std::any_of(rtl_tags.begin(), rtl_tags.end(), [&](std::string_view rtl) {
        return equals_ignoring_ascii_case(tag, rtl) || language == code_language(rtl);
    });
}

}  // namespace vemo_ui::locale
