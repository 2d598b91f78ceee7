/*
 * Tests a character for white space by binary search over sorted ranges that include both of their
 * ends.
 */
#include "ui/unicode/white_space.hpp"

#include <algorithm>
#include <iterator>

namespace ui {

namespace {

struct WhiteSpaceRange {
    char32_t first;
    char32_t last;
};

// Generated at build time from Debian's unicode-data (generate_white_space_table.cmake).
#include "white_space_table.inc"

static_assert(std::is_sorted(std::begin(kWhiteSpaceRanges), std::end(kWhiteSpaceRanges),
                             [](const WhiteSpaceRange& a, const WhiteSpaceRange& b) {
                                 return a.last < b.first;
                             }),
              "the generated ranges must be sorted by code point");

}  // namespace

bool is_white_space(char32_t c) {
    const auto* range =
        std::lower_bound(std::begin(kWhiteSpaceRanges), std::end(kWhiteSpaceRanges), c,
                         [](const WhiteSpaceRange& r, char32_t code) { return r.last < code; });
    // The search finds the first range that ends at or after `c`, which holds `c` only if it also
    // starts by then. 0x1f finds the range starting at 0x20 and fails.
    return range != std::end(kWhiteSpaceRanges) && range->first <= c;
}

}  // namespace ui
