/*
 * Upper-cases single characters and UTF-8 text by binary search in a table compiled into the
 * program. The search is right only while the rows are sorted by code point, which a static_assert
 * checks at build time. Characters without a row map to themselves.
 */
#include "ui/unicode/upper_case.hpp"

#include <algorithm>
#include <iterator>

#include "ui/core/utf8.hpp"

namespace ui {

namespace {

struct UpperCaseRow {
    char32_t code;
    char32_t upper[3];
    std::uint8_t length;
};

// Generated at build time from Debian's unicode-data (generate_upper_case_table.cmake).
#include "upper_case_table.inc"

// upper_case_table_size reports this constant and not the array's size, so the two must agree.
static_assert(std::size(kUpperCaseRows) == kUpperCaseRowCount);
static_assert(std::is_sorted(std::begin(kUpperCaseRows), std::end(kUpperCaseRows),
                             [](const UpperCaseRow& a, const UpperCaseRow& b) { return a.code < b.code; }),
              "the generated table must be sorted by code point");

}  // namespace

UpperCase upper_case(char32_t c) {
    const auto* row = std::lower_bound(std::begin(kUpperCaseRows), std::end(kUpperCaseRows), c,
                                       [](const UpperCaseRow& r, char32_t code) { return r.code < code; });
    if (row == std::end(kUpperCaseRows) || row->code != c) {
        return UpperCase{.characters = {c, 0, 0}, .length = 1};
    }
    return UpperCase{.characters = {row->upper[0], row->upper[1], row->upper[2]}, .length = row->length};
}

std::string upper_case_text(std::string_view text) {
    std::string out;
    // This is only a first guess, as the result can outgrow it: the malformed byte \xff becomes
    // the three bytes of U+FFFD.
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const utf8::Decoded decoded = utf8::decode(text, at);
        const UpperCase upper = upper_case(decoded.code_point);
        for (std::uint8_t i = 0; i < upper.length; ++i) {
            utf8::append(out, upper.characters[i]);
        }
        at += decoded.length;
    }
    return out;
}

std::size_t upper_case_table_size() {
    return kUpperCaseRowCount;
}

}  // namespace ui
