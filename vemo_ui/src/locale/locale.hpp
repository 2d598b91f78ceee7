#pragma once

// The built-in locale table and the operations over it: finding a locale by tag, a message by key,
// filling a message's "{name}" placeholders, and telling right-to-left languages.
//
// The table is constant data generated at build time from the files under data/ (one per locale);
// every record, and every text, lives for the whole program. Nothing here allocates except
// `format_message`, whose result is a new text.

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vemo_ui::locale {

inline constexpr std::size_t locale_count = 63;
inline constexpr std::size_t message_count = 115;

struct LocaleMessage {
    std::string_view key;
    std::string_view text;
};

// One locale: its tag ("en", "pt-BR"), the language's own name for itself, and the same 115
// messages as every other locale, sorted by key in byte order.
struct LocaleData {
    std::string_view code;
    std::string_view native_name;
    std::array<LocaleMessage, message_count> messages;
};

// A (name, value) pair for `format_message`; the first pair with a name wins.
struct MessageArgument {
    std::string_view name;
    std::string_view value;
};

// Every bundled locale in table order (the order decides which locale a bare language falls back to).
std::span<const LocaleData, locale_count> locale_table();

// The locale that `tag` names: its exact code (ASCII case aside, "_" for "-"), else its language's
// locale, else the first locale of that language with the case kept, else "en". Always a record.
const LocaleData& find_locale(std::string_view tag);

// The message with exactly this key, if the locale has one.
std::optional<std::string_view> find_message(const LocaleData& locale, std::string_view key);

// The message for `key` (the key itself when there is none) with each "{name}" replaced by the
// value of the first argument of that name; unknown placeholders and stray braces stay as written.
std::string format_message(const LocaleData& locale, std::string_view key,
                           std::span<const MessageArgument> arguments = {});

// Whether `tag` names a right-to-left language ("ar", "he", "ckb", "fa-IR", "ur", "ug-CN").
bool is_rtl_locale(std::string_view tag);

}  // namespace vemo_ui::locale
