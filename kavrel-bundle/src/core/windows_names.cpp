/*
 * Builds comparison keys, so that names differing only in case compare equal as plain strings. A
 * path key is assembled from the name keys of its parts, and a name key takes either a quick ASCII
 * route or a per-unit lookup in the sorted case table. Keys are for comparing, as the original
 * spelling is lost.
 */
#include "kavrel-bundle/src/core/windows_names.hpp"

#include <algorithm>
#include <iterator>

#include "kavrel-bundle/src/core/utf16.hpp"

namespace kavrel::bundle {

namespace {

struct NameCaseRow {
    char16_t unit;
    char16_t upper;
};

// Generated at build time from Debian's unicode-data (generate_name_case_table.cmake).
#include "name_case_table.inc"

static_assert(std::size(kNameCaseRows) == kNameCaseRowCount);
// The binary search in upper_unit depends on this order.
static_assert(std::is_sorted(std::begin(kNameCaseRows), std::end(kNameCaseRows),
                             [](const NameCaseRow& a, const NameCaseRow& b) { return a.unit < b.unit; }),
              "the generated table must be sorted");

char16_t upper_unit(char16_t unit) {
    const auto* row = std::lower_bound(std::begin(kNameCaseRows), std::end(kNameCaseRows), unit,
                                       [](const NameCaseRow& r, char16_t u) { return r.unit < u; });
    // The search yields the first row not below the unit, which may be the end or another unit's
    // row; a unit without a row stays as it is.
    return row != std::end(kNameCaseRows) && row->unit == unit ? row->upper : unit;
}

}  // namespace

std::string windows_name_key(std::string_view name) {
    // Pure ASCII names skip both the conversions and the table.
    if (std::ranges::all_of(name, [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        std::string key(name);
        for (char& c : key) {
            if (c >= 'a' && c <= 'z') {
                c = static_cast<char>(c - 'a' + 'A');
            }
        }
        return key;
    }
    std::u16string units = utf16_from_utf8(name);
    for (char16_t& unit : units) {
        unit = upper_unit(unit);
    }
    return utf8_from_utf16(units);
}

std::string windows_path_key(std::string_view relative) {
    std::string key;
    key.reserve(relative.size());
    std::size_t start = 0;
    // Parts are cut at separators and empty ones dropped: "Data//x/" gives "DATA/X". After the
    // final separator start equals the size, the part is empty, and start then passes the size and
    // ends the loop.
    while (start <= relative.size()) {
        std::size_t end = relative.find_first_of("/\\", start);
        if (end == std::string_view::npos) {
            end = relative.size();
        }
        if (end > start) {
            if (!key.empty()) {
                key += '/';
            }
            key += windows_name_key(relative.substr(start, end - start));
        }
        start = end + 1;
    }
    return key;
}

}  // namespace kavrel::bundle
