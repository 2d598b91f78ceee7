#pragma once

// The IconifyJSON reader: icon collections as the registry takes them. Records are JSON objects
// (unknown keys ignored) or arrays of their fields in declared order; sizes are exact unsigned 32-bit
// integers. Errors name what was wrong and where, as a text the caller can show or stop with.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vemo_ui::components::icon {

// One icon: the SVG markup inside the root element, and sizes that replace the collection's.
struct IconifyGlyph {
    std::string body;
    std::optional<std::uint32_t> width;
    std::optional<std::uint32_t> height;
};

// Another icon of the same collection under a second name (transformations are not applied).
struct IconifyAlias {
    std::string parent;
};

// A collection. Icons and aliases keep the document's order, so that aliases of aliases resolve
// the same way whatever a map would iterate; a name given twice in one map is an error.
struct IconifyCollection {
    std::string prefix;
    std::uint32_t width = 16;
    std::uint32_t height = 16;
    std::vector<std::pair<std::string, IconifyGlyph>> icons;
    std::vector<std::pair<std::string, IconifyAlias>> aliases;
};

// What was wrong, and where: 1-based line and column of the last character read.
struct IconifyError {
    std::string message;
    std::size_t line = 0;
    std::size_t column = 0;

    // "<message> at line <line> column <column>"
    std::string text() const;
};

[[nodiscard]] std::expected<IconifyCollection, IconifyError> read_iconify_collection(std::string_view json);

}  // namespace vemo_ui::components::icon
