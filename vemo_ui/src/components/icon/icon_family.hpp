#pragma once

// The 43 semantic icons: their keys, their default (Lucide) names, and the same icons in the eight
// other families a theme can choose. Constant tables; `resolve_icon_name` reads them.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "vemo_ui/src/theme/design/theme.hpp"

namespace vemo_ui::components::icon {

// Which set the semantic icons come from; the theme holds one as a byte.
enum class IconFamily : std::uint8_t {
    Lucide = 0,
    Bi = 1,
    Heroicons = 2,
    Iconoir = 3,
    MaterialSymbols = 4,
    Ph = 5,
    Pixelarticons = 6,
    Ri = 7,
    Tabler = 8,
};
inline constexpr std::size_t kIconFamilyCount = 9;
inline constexpr std::size_t kDefaultIconCount = 43;

// The family a theme's byte names; none for a byte past the last family.
std::optional<IconFamily> icon_family_from_byte(std::uint8_t value);

// A semantic key and its default icon name ("close", "i-lucide-x").
struct DefaultIcon {
    std::string_view key;
    std::string_view icon_name;
};

// One row of the family table: a key and its full icon name in each family, in IconFamily order
// (the first is the default name).
struct FamilyRow {
    std::string_view key;
    std::array<std::string_view, kIconFamilyCount> names;
};

// Sorted by key (as the library's key names sort, not byte order: "stop" comes before "star").
std::span<const DefaultIcon, kDefaultIconCount> default_icons();
std::span<const FamilyRow, kDefaultIconCount> family_table();

// The row whose default icon name is `name` exactly, by a map.
std::optional<std::size_t> find_default_icon(std::string_view name);

// The name to draw for a requested name, given the theme's overrides and family: an override whose
// key is the requested default icon's key wins (the first in list order), else the same icon of a
// family other than Lucide, else the name itself. `Overrides` is a range of records with `key`
// and `icon_name` texts (the theme's `IconOverride`).
template <typename Overrides>
std::string_view resolve_icon_name_with(const Overrides& overrides, std::uint8_t family,
                                        std::string_view name) {
    const std::optional<std::size_t> row = find_default_icon(name);
    if (!row) {
        return name;
    }
    const std::string_view key = default_icons()[*row].key;
    for (const auto& entry : overrides) {
        if (std::string_view(entry.key) == key) {
            return entry.icon_name;
        }
    }
    const std::optional<IconFamily> chosen = icon_family_from_byte(family);
    if (!chosen || *chosen == IconFamily::Lucide) {
        return name;
    }
    return family_table()[*row].names[static_cast<std::size_t>(*chosen)];
}

// The name to draw for a requested name under the theme's overrides and family. Pure.
std::string_view resolve_icon_name(const theme::Theme& theme, std::string_view name);

}  // namespace vemo_ui::components::icon
