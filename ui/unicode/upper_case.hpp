#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace ui {

// The full upper-case mapping of one character, from the Unicode Character Database's unconditional
// rules: one to three characters ("ß" gives "SS"), or the character itself when it has none.
struct UpperCase {
    std::array<char32_t, 3> characters{};
    std::uint8_t length = 0;
};

UpperCase upper_case(char32_t c);

// A UTF-8 text upper-cased character by character by the full mapping ("ß" gives "SS"); malformed
// bytes come out as U+FFFD.
std::string upper_case_text(std::string_view text);

// How many characters the built-in table maps (every one that has an upper-case form).
std::size_t upper_case_table_size();

}  // namespace ui
