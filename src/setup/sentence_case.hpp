#pragma once

#include <string>
#include <string_view>

namespace kavrel::setup {

// An error text as the Failed screen shows it: the first character upper-cased with its full Unicode
// mapping, and a full stop added unless the text already ends in ".", "!" or "?" (those three ASCII
// characters only; "…" still gets one). The empty text gives ".".
std::string sentence_case(std::string_view text);

// `first` holds one character of UTF-8 text: its full upper-case mapping followed by `rest`
// unchanged. A character without an upper-case form, or bytes that are not one well-formed
// character, are copied as they are.
std::string capitalize_first(std::string_view first, std::string_view rest);

}  // namespace kavrel::setup
